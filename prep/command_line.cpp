/*
 * Turns the program's arguments into a CommandLine, or into a message in Portuguese saying what is
 * wrong. parseCommandLine looks for a help request, reads the subcommand, then walks the remaining
 * words, sorting them into options and file names; observation options go through takeOption,
 * which checks the value and stores it. Checks that need the whole line, the number of files and
 * the order of start and end, come last. The first problem found ends the parse.
 */
#include "prep/command_line.h"

#include <algorithm>

#include "rinex_std/observation_types.h"
#include "rinex_std/option_values.h"
#include "rinex_std/rinex_fields.h"

namespace {

// Expects a name that isObservationOption accepts: the last branch takes whatever is left as
// --satelites without looking at the name. A new option needs a branch here and an entry there.
bool takeOption(const std::string& name, const std::string& value, ObservationOptions& options,
                std::string& message) {
  if (name == "--codigo") {
    if (!isCodeName(value)) {
      message = "codigo '" + value +
                "' invalido: use C1, P1, C2, P2, C5 ou um tipo RINEX 3 de codigo (C1C, C2W, ...)";
      return false;
    }
    options.code = value;
  } else if (name == "--inicio" || name == "--fim") {
    // Start and end share the parsing and the message. The matching flag is set only after the
    // date parses, so it never marks an unread time as given.
    EpochTime& time = name == "--inicio" ? options.start : options.end;
    if (!parseTimeOption(value, time)) {
      message = "data '" + value + "' invalida em " + name + ": use AAAA-MM-DDTHH:MM:SS";
      return false;
    }
    (name == "--inicio" ? options.hasStart : options.hasEnd) = true;
  } else if (name == "--intervalo") {
    // A value containing a blank is refused even where the field parser would accept it. Writing
    // the lower limit as a negated comparison also refuses a NaN, which would pass a plain test
    // for zero or less.
    if (!parseFixedField(value, options.interval) || value.find(' ') != std::string::npos ||
        !(options.interval > 0.0) || options.interval > 86400.0) {
      message = "intervalo '" + value + "' invalido: segundos, maior que 0 e ate 86400";
      return false;
    }
  } else if (name == "--epocas") {
    // 0 stands for no limit and is reachable only through this word, since a typed 0 falls below
    // the minimum of 1.
    if (value == "todas") {
      options.maxEpochs = 0;
    } else if (!readCount(value, 1, 1000000000, options.maxEpochs)) {
      message = "numero de epocas '" + value + "' invalido: um inteiro positivo ou 'todas'";
      return false;
    }
  } else {
    if (!readCount(value, 1, 99, options.maxSatellites)) {
      message = "numero de satelites '" + value + "' invalido: de 1 a 99";
      return false;
    }
  }
  return true;
}

bool isObservationOption(const std::string& name) {
  return name == "--codigo" || name == "--inicio" || name == "--fim" || name == "--intervalo" ||
         name == "--epocas" || name == "--satelites";
}

}  // namespace

// Fills command as it goes, so after a false return it may hold part of the line and only message
// should be used.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& command,
                      std::string& message) {
  for (const std::string& argument : arguments) {
    // Help is looked for before anything is checked, so it works at any position, even on a line
    // that is otherwise wrong or where an option's value would stand.
    if (argument == "--help" || argument == "-h" || argument == "--ajuda") {
      command.help = true;
      return true;
    }
  }
  if (arguments.empty()) {
    message = "falta o subcomando (obs, nav ou rinex)";
    return false;
  }
  if (arguments[0] != "obs" && arguments[0] != "nav" && arguments[0] != "rinex") {
    message = "subcomando '" + arguments[0] + "' desconhecido (use obs, nav ou rinex)";
    return false;
  }
  // With obs both flags stay false; there is no third flag for it.
  command.navigation = arguments[0] == "nav";
  command.rinex = arguments[0] == "rinex";
  std::vector<std::string> files;
  std::vector<std::string> given;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is too short to be an option and counts as a file name.
    if (argument.size() > 1 && argument[0] == '-') {
      // --opcao valor, or --opcao=valor in one word.
      const std::size_t equals =
          argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
      // For "--epocas=todas" the sign is at 8, giving the name "--epocas" and the value "todas".
      // Without one, substr takes the whole word. A word with a single dash is not split, so it is
      // reported in full as unknown.
      const std::string name = argument.substr(0, equals);
      const bool observationOnly = command.navigation || command.rinex;
      if (name != "--membro" && (observationOnly || !isObservationOption(name))) {
        message = "opcao '" + name + "' desconhecida" +
                  (command.navigation ? " para nav (nav so tem --membro)"
                   : command.rinex    ? " para rinex (rinex so tem --membro)"
                                      : "");
        return false;
      }
      // Must come before the value is read below, where the index moves to the next word; at the
      // end of the line there is no such word.
      if (equals == std::string::npos && i + 1 >= arguments.size()) {
        message = "falta o valor de " + name;
        return false;
      }
      // A second value would silently replace the first.
      if (std::find(given.begin(), given.end(), name) != given.end()) {
        message = "opcao " + name + " dada duas vezes";
        return false;
      }
      given.push_back(name);
      // The following word is taken as the value even if it starts with a dash, and skipping it
      // here keeps it from being counted as a file. "--epocas=" yields an empty value, which is
      // left to the option's own check.
      const std::string value =
          equals == std::string::npos ? arguments[++i] : argument.substr(equals + 1);
      // Handled apart from takeOption because all three subcommands accept it, while the other
      // options belong to obs.
      if (name == "--membro") {
        if (value.empty()) {
          message = "--membro sem nome";
          return false;
        }
        command.member = value;
      } else if (!takeOption(name, value, command.observation, message)) {
        return false;
      }
    } else {
      files.push_back(argument);
    }
  }
  // Counted only after the loop, so options may stand before, between or after the two names. The
  // first name is the input and the second the output.
  if (files.size() != 2) {
    message = "esperados 2 arquivos (ENTRADA SAIDA), recebidos " + std::to_string(files.size());
    return false;
  }
  command.input = files[0];
  command.output = files[1];
  const ObservationOptions& options = command.observation;
  // Compared only when both were given, and after the loop because they may come in either order.
  // A difference of exactly 0 passes, leaving a range of a single instant.
  if (options.hasStart && options.hasEnd && secondsBetween(options.end, options.start) < 0.0) {
    message = "--fim antes de --inicio";
    return false;
  }
  return true;
}

// Returns a string literal, which the caller must not free. The limits and defaults in it are
// plain text, such as 1 to 99 satellites, so a change to the checks in takeOption or to the option
// defaults has to be repeated here by hand.
const char* usageText() {
  return "Uso: tavorin-prep obs [opcoes] ENTRADA SAIDA\n"
         "     tavorin-prep nav [--membro NOME] ENTRADA SAIDA\n"
         "     tavorin-prep rinex [--membro NOME] ENTRADA SAIDA\n"
         "     tavorin-prep --help\n"
         "\n"
         "Converte arquivos RINEX reais (2.10/2.11, 3.02 a 3.05 e 4) em arquivos RINEX\n"
         "2.11 que o tavorin le (opcoes 1 e 3 do menu). ENTRADA e reconhecida pelo\n"
         "conteudo, nao pelo nome: pode vir compactada pelo metodo Hatanaka (CRINEX 1 e\n"
         "3), comprimida com gzip, bzip2 ou compress (.Z), ou dentro de um zip, e de\n"
         "qualquer combinacao delas (.crx.gz, .d.Z, zip de .d). De um zip, obs le o\n"
         "arquivo de observacao e nav o de navegacao GPS (ou misto); --membro NOME\n"
         "escolhe outro.\n"
         "\n"
         "rinex  o texto RINEX que ENTRADA guarda, como e: o que CRX2RNX e gunzip\n"
         "       dariam, para entregar o dia a qualquer outro programa. De um zip com\n"
         "       mais de um arquivo, diga qual com --membro NOME.\n"
         "\n"
         "obs  observacoes: so satelites GPS que tem o codigo escolhido; quatro tipos por\n"
         "     satelite com o codigo em terceiro; PRN com zero a esquerda; deslocamento do\n"
         "     relogio do receptor em toda epoca (0.000000000 quando falta); sem os\n"
         "     indicadores LLI e SSI; valores ausentes como 0.000.\n"
         "  As opcoes tambem se escrevem --opcao=valor (--epocas=todas).\n"
         "  --codigo COD     pseudodistancia: C1 (padrao), P1, C2, P2, C5, ou o tipo\n"
         "                   RINEX 3 (C1C, C1W, C2W, C2L, C5Q, ...)\n"
         "  --inicio DATA    primeira epoca aceita, AAAA-MM-DDTHH:MM:SS (inclusive)\n"
         "  --fim DATA       ultima epoca aceita (inclusive)\n"
         "  --intervalo S    decimacao: cada epoca escrita fica pelo menos S segundos\n"
         "                   depois da anterior\n"
         "  --epocas N       epocas escritas, no maximo (padrao 30, a capacidade do\n"
         "                   programa); 'todas' para nao limitar\n"
         "  --satelites N    satelites por epoca, no maximo, de 1 a 99 (padrao 20, a\n"
         "                   capacidade do programa); ficam os primeiros na ordem do\n"
         "                   arquivo, porque escolher por elevacao exigiria as orbitas\n"
         "  --membro NOME    de um zip, o arquivo de nome NOME (sem ela, o de observacao)\n"
         "\n"
         "nav  navegacao: so registros GPS; um branco antes de cada valor; a ultima\n"
         "     linha de orbita sempre com os quatro valores. Do RINEX 4, os registros\n"
         "     LNAV de GPS; as outras mensagens (CNAV, CNV2, STO, EOP, ION de outros\n"
         "     sistemas) ficam de fora e sao contadas.\n"
         "\n"
         "Tudo o que fica de fora e contado no relatorio final. Uma entrada malformada\n"
         "para a conversao com a linha do problema e saida diferente de zero; nada e\n"
         "gravado em SAIDA nesse caso.\n"
         "\n"
         "Exemplo:\n"
         "  tavorin-prep obs 07590920.05o obs.05o\n"
         "  tavorin-prep nav 07590920.05n nav.05n\n"
         "  printf '1 obs.05o 30\\n3 nav.05n\\n5 1 resultados.txt\\n0\\n' | tavorin\n";
}
