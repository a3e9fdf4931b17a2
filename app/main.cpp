#include <cstdio>
#include <cstring>

#include "app/menu.h"
#include "console/console.h"
#include "store/data_store.h"

namespace {
// The one store, zero-filled by static initialisation before anything runs.
DataStore store;
}  // namespace

int main(int argc, char** argv) {
  // --help alone answers with the usage; any other start is the interactive program.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "Uso: tavorin\n"
        "Programa interativo de posicionamento GPS por ponto simples: le um arquivo de\n"
        "observacao e um de navegacao no formato do programa e calcula as posicoes.\n"
        "Os menus guiam a sessao; tavorin-prep converte arquivos RINEX reais e\n"
        "tavorin-lab processa arquivos inteiros.\n",
        stdout);
    return 0;
  }
  console::installExitHandlers();
  runMainMenu(store);
}
