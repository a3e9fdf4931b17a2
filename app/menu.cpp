/*
 * Runs the interactive session as a loop over one DataStore: a splash screen, then a menu whose
 * options load data into the store, list it or process it. The options share nothing but that
 * store, so what one option loads is there for a later one, and the menu itself does not force an
 * order of calls. Prompts and frames go to stdout through stdio, while input, key waits, problem
 * messages and the end of the process go through the console functions. Control leaves the loop by
 * ending the process, never by returning to main.
 */
#include "app/menu.h"

#include <cstdio>

#include "console/console.h"
#include "format/number_format.h"
#include "positioning/epoch_adjustment.h"
#include "rinex/navigation_listing.h"
#include "rinex/navigation_reader.h"
#include "rinex/observation_listing.h"
#include "rinex/observation_reader.h"

namespace {

// The frame strings start with the line break instead of ending with it, so each piece opens its
// own line and the cursor stays at the end of the last one. Text printed after a frame must bring
// its own break.
constexpr char kStarLine[] =
    "\n*******************************************************************************";
constexpr char kPressAnyKey[] =
    "\n*                    PRESSIONE QUALQUER TECLA PARA INICIAR                    *";

// Each row is 79 columns wide after its line break, borders included; a changed text needs its
// padding adjusted to keep the right-hand border straight.
constexpr const char* kSplashLines[] = {
    "\n*******************************************************************************",
    "\n*                  Posicionamento por ponto simples com GPS                   *",
    "\n*            Pseudodistancias de codigo e efemerides transmitidas             *",
    "\n*                Arquivos RINEX 2 de observacao e de navegacao                *",
    "\n*                                                                             *",
    "\n*            Ajustamento por minimos quadrados: X, Y, Z e relogio             *",
    "\n*                                                                             *",
    "\n*                 Coordenadas cartesianas geocentricas (ECEF)                 *",
    "\n*                    Resultados gravados em arquivo texto                     *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                Tavorin                                      *",
    "\n*                               Versao 1.0                                    *",
    "\n*                             Marco de 2007                                   *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n* Desenvolvedores                                                             *",
    "\n*      Equipe do projeto Tavorin                                              *",
    "\n*      Contato: pelo repositorio do projeto                                   *",
    "\n*      Escrito em C++17, apenas com a biblioteca padrao                       *",
    "\n*      Distribuido com o codigo-fonte completo                                *",
    "\n*      Sem garantia de qualquer tipo                                          *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                                                                             *",
    "\n*                      Software livre sob a Licenca MIT                       *",
    "\n*                      Uso livre para ensino e pesquisa                       *",
    "\n*******************************************************************************",
    "\n*                    PRESSIONE QUALQUER TECLA PARA INICIAR                    *",
    "\n*******************************************************************************",
};

void printClosingBanner() {
  std::fputs(kStarLine, stdout);
  std::fputs(kPressAnyKey, stdout);
  std::fputs(kStarLine, stdout);
}

}  // namespace

// The screen is prepared first because that step clears it and would wipe a frame already printed.
// With stdout redirected it does nothing, so no escape codes reach the output.
void showSplashScreen() {
  console::prepareScreen();
  for (const char* line : kSplashLines) std::fputs(line, stdout);
  std::fputs("\n ", stdout);
  // This reads one byte from the terminal itself and returns at once when standard input is not a
  // terminal, so piped answers are left whole for the menu.
  console::waitForKey();
}

int readMenuOption() {
  std::fputs(kStarLine, stdout);
  std::fputs("\n*                                    Tavorin                                  *",
             stdout);
  std::fputs(
      "\n*******************************************************************************"
      "\n\n\n\n\n",
      stdout);
  std::fputs("\n                                   MENU                                    \n\n",
             stdout);
  std::fputs("\n\n\n   0 Sair\n", stdout);
  std::fputs("\n   1 Ler arquivo de Observacao RINEX\n", stdout);
  std::fputs("\n   2 Mostra dados Observacao RINEX\n", stdout);
  std::fputs("\n   3 Ler arquivo de Navegacao RINEX\n", stdout);
  std::fputs("\n   4 Mostra dados Navegacao RINEX\n", stdout);
  std::fputs("\n   5 Processamento\n", stdout);
  std::fputs("\n\n   Opcao: ", stdout);
  // The read flushes the prompt first, then skips words that are not numbers and values outside 0
  // to 5 without printing the menu again: for the input "abc 9 3" it returns 3. End of input ends
  // the process here.
  return console::readIntInRange(0, 5);
}

void runProcessingOption(DataStore& store) {
  // The run goes on as usual; these only say why it will give nothing.
  if (epochsInUse(store) == 0) {
    // The message flushes stdout before it is written, which keeps it after the menu text. With
    // both tables empty this one alone appears, since the second test is an else.
    console::reportProblem("\nnenhuma epoca carregada: use a opcao 1\n");
  } else if (recordsInUse(store) == 0) {
    console::reportProblem("\nnenhuma efemeride carregada: use a opcao 3\n");
  }
  std::fputs("\n\n\n   Processamento   \n\n\n\n", stdout);
  {
    // The block ends the writer's life before fputs and processEpochs write to the same stream, so
    // the two ways of printing do not overlap.
    TextWriter lines(stdout);
    lines.text("\n\t  X aprox receptor =  ").fixed(store.approx.x, 6).character(' ');
    lines.text("\n\t  Y aprox receptor =  ").fixed(store.approx.y, 6).character(' ');
    lines.text("\n\t  Z aprox receptor =  ").fixed(store.approx.z, 6).character(' ');
  }
  std::fputs("\n\n\n ", stdout);
  processEpochs(store);
  printClosingBanner();
  console::waitForKey();
}

void runMainMenu(DataStore& store) {
  showSplashScreen();
  for (;;) {
    // No default is needed, because readMenuOption returns nothing outside 0 to 5.
    switch (readMenuOption()) {
      case 0:
        // No break follows because endProcess leaves through std::exit on every path, with status
        // 1 if stdout could not be written and 0 otherwise.
        console::endProcess();
      case 1:
        readObservationFile(store);
        break;
      case 2:
        listObservations(store, stdout);
        break;
      case 3:
        readNavigationFile(store);
        break;
      case 4:
        listEphemerides(store, stdout);
        break;
      case 5:
        runProcessingOption(store);
        break;
    }
  }
}
