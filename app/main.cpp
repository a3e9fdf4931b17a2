#include "app/menu.h"
#include "console/console.h"
#include "store/data_store.h"

namespace {
// The one store, zero-filled by static initialisation before anything runs.
DataStore store;
}  // namespace

int main() {
  console::installExitHandlers();
  runMainMenu(store);
}
