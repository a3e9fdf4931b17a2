#pragma once

#include "store/data_store.h"

// Shows the splash screen once, then loops on the main menu for the program's life. The
// process ends inside: option 0 or end of input.
[[noreturn]] void runMainMenu(DataStore& store);

// Sets the console colours, clears the screen, prints the splash frame and waits for a key.
void showSplashScreen();

// Prints the whole menu and returns the option read, 0 to 5.
int readMenuOption();

// Option 5: heading, approximate coordinates, the processing run, closing banner, key wait.
void runProcessingOption(DataStore& store);
