/*
 * Turns the lab's argument list into a LabOptions in one left-to-right pass, then checks the rules
 * that tie options to each other. parseLabCommandLine looks a name up in a table that says how
 * many words follow it, collects those words and gives them to takeOption, which passes groups of
 * related names to helpers that fill the same LabOptions. Checks between options wait until the
 * loop has ended, so their order on the command line does not matter. A refusal is a false return
 * with a Portuguese message, and by then the options may be partly filled. The usage text lists
 * models and effects from tables rather than from fixed text.
 */
#include "lab/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lab/positioning_model.h"
#include "plot/plot.h"
#include "rinex_std/civil_time.h"
#include "rinex_std/observation_types.h"
#include "rinex_std/option_values.h"
#include "rinex_std/rinex_fields.h"

namespace {

// One accepted option. The word count also decides the form: --name=value is taken only where the
// count is exactly 1.
struct OptionRule {
  const char* name;
  int values;  // words taken after the name
};

// Being listed here makes a name known, but takeOption needs a branch for it too: its last branch
// takes whatever name is left as the KML path, so a new option with a value added here alone would
// overwrite kmlPath.
constexpr OptionRule kOptions[] = {
    {"--codigo", 1},   {"--inicio", 1},        {"--fim", 1},      {"--intervalo", 1},
    {"--epocas", 1},   {"--referencia", 3},    {"--modelo", 1},   {"--resumo", 0},
    {"--csv", 1},      {"--grafico", 1},       {"--kml", 1},      {"--ionosfera", 1},
    {"--sem", 1},      {"--mascara", 1},       {"--raim", 0},     {"--orcamento", 0},
    {"--detalhe", 1},  {"--significancia", 1}, {"--pdop-max", 1}, {"--relatorio", 1},
    {"--tabela", 1},   {"--escala-comum", 0},  {"--sistemas", 1}, {"--codigo-E", 1},
    {"--codigo-C", 1}, {"--codigo-R", 1},      {"--codigo-J", 1}, {"--codigo-I", 1},
};

// The systems with a code option of their own (GPS's is --codigo), as the option ends.
constexpr GnssSystem kCodeOptionSystems[] = {GnssSystem::galileo, GnssSystem::beidou,
                                             GnssSystem::glonass, GnssSystem::qzss,
                                             GnssSystem::irnss};

// A system's bands and, for each, the tracking modes its code may be observed with (RINEX
// 3.05 and 4.00 observation codes), and the RINEX 2 names of its codes.
struct CodesOfSystem {
  GnssSystem system;
  // Six slots, as many as beidou fills. Slots a system does not fill are null pointers, so a
  // reader has to test them before use.
  const char* bands[6];  // band digit, then its attribute letters
  const char* rinex2[6];
};
// One row per system, since codeFitsSystem stops at the first row that matches. In the galileo row
// "5IQX" admits C5I, C5Q and C5X and refuses C5A; the RINEX 2 name C5 is matched separately, as a
// whole.
constexpr CodesOfSystem kCodesOfSystems[] = {
    {GnssSystem::gps, {"1CSLXPWYM", "2CDSLXPWYM", "5IQX"}, {"C1", "P1", "C2", "P2", "C5"}},
    {GnssSystem::glonass, {"1CP", "2CP", "3IQX", "4ABX", "6ABX"}, {"C1", "P1", "C2", "P2"}},
    {GnssSystem::galileo,
     {"1ABCXZ", "5IQX", "6ABCXZ", "7IQX", "8IQX"},
     {"C1", "C5", "C6", "C7", "C8"}},
    {GnssSystem::beidou,
     {"1DPXAN", "2IQX", "5DPX", "6IQXA", "7IQXDPZ", "8DPX"},
     {"C1", "C2", "C6", "C7"}},
    {GnssSystem::qzss, {"1CSLXZ", "2SLX", "5IQXDPZ", "6SLXEZ"}, {"C1", "C2", "C5", "C6"}},
    {GnssSystem::irnss, {"1DPX", "5ABCX", "9ABCX"}, {"C5", "C9"}},
    {GnssSystem::sbas, {"1C", "5IQX"}, {"C1", "C5"}},
};

// Looks for the whole name, so abbreviations are unknown options. The pointer returned is into the
// constant table and stays valid; null means no such option.
const OptionRule* findOption(const std::string& name) {
  for (const OptionRule& rule : kOptions) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

// A finite decimal number written whole ("-3976219.258", "1e3").
bool readCoordinate(const std::string& text, double& value) {
  // On an empty text strtod would stop where it started, which is also the end of the text, and
  // the test below would accept it as 0.
  if (text.empty() || text.size() > 40) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12m" ends early and is refused. It also
  // accepts "inf" and "nan", which isfinite turns away. The value has been written even when the
  // answer is false, which is why callers with a setting to protect read into a local first.
  return end == text.c_str() + text.size() && std::isfinite(value) && std::fabs(value) < 1e9;
}

// The options of what is read: --codigo, --inicio, --fim, --intervalo, --epocas.
bool takeReadingOption(const std::string& name, const std::string& value, ObservationOptions& obs,
                       std::string& message) {
  // This name is not checked against the GPS row of the band table, as the --codigo-E family is
  // against its systems' rows; isCodeName alone decides.
  if (name == "--codigo") {
    if (!isCodeName(value)) {
      message = "codigo '" + value +
                "' invalido: use C1, P1, C2, P2, C5 ou um tipo RINEX 3 de codigo (C1C, C2W, ...)";
      return false;
    }
    obs.code = value;
  } else if (name == "--inicio" || name == "--fim") {
    // Both limits share one parser and the reference picks which is written. The matching has flag
    // is set only after the text has parsed. Whether the two are in order is checked at the end of
    // parseLabCommandLine, because either may be given first.
    EpochTime& time = name == "--inicio" ? obs.start : obs.end;
    if (!parseTimeOption(value, time)) {
      message = "data '" + value + "' invalida em " + name + ": use AAAA-MM-DDTHH:MM:SS";
      return false;
    }
    (name == "--inicio" ? obs.hasStart : obs.hasEnd) = true;
  } else if (name == "--intervalo") {
    // A value with a blank anywhere is refused even if the field parser takes it. The negated
    // comparison refuses NaN as well as 0 and negative numbers, and exactly 86400, one day, is
    // still accepted.
    if (!parseFixedField(value, obs.interval) || value.find(' ') != std::string::npos ||
        !(obs.interval > 0.0) || obs.interval > 86400.0) {
      message = "intervalo '" + value + "' invalido: segundos, maior que 0 e ate 86400";
      return false;
    }
  } else if (name == "--epocas") {
    // The word is stored as 0, which stands for no limit. The range given to readCount starts at
    // 1, so a typed 0 is refused instead of lifting the limit.
    if (value == "todas") {
      obs.maxEpochs = 0;
    } else if (!readCount(value, 1, 1000000000, obs.maxEpochs)) {
      message = "numero de epocas '" + value + "' invalido: um inteiro positivo ou 'todas'";
      return false;
    }
  }
  return true;
}

// The corrected model's options: --ionosfera, --sem, --mascara, --raim, --detalhe.
bool takeCorrectedOption(const std::string& name, const std::string& value, LabOptions& options,
                         std::string& message) {
  CorrectedSettings& corrected = options.corrected;
  // parseLabCommandLine reads this flag after its loop to refuse these options with another model.
  // It can't be decided here, since --modelo may come later on the line.
  options.correctedOptionGiven = true;
  if (name == "--ionosfera") {
    if (value == "klobuchar") {
      corrected.ionosphere = IonosphereMode::klobuchar;
    } else if (value == "livre") {
      // This choice needs a second code from the observation file; parseLabCommandLine asks for it
      // once all options are in.
      corrected.ionosphere = IonosphereMode::ionosphereFree;
    } else if (value == "nenhuma") {
      corrected.ionosphere = IonosphereMode::none;
    } else {
      message = "ionosfera '" + value + "' invalida: use klobuchar, livre ou nenhuma";
      return false;
    }
  } else if (name == "--sem") {
    // The list clears bits in the effects already set instead of building a new set, so an effect
    // that is not named keeps its state.
    return parseEffectList(value, corrected.effects, message);
  } else if (name == "--mascara") {
    double mask = 0.0;
    // Both ends, 0 and 90 degrees, are allowed. readCoordinate has already refused NaN, so plain
    // comparisons are enough here and in the two limits below.
    if (!readCoordinate(value, mask) || mask < 0.0 || mask > 90.0) {
      message = "mascara '" + value + "' invalida: graus de 0 a 90";
      return false;
    }
    corrected.elevationMask = mask;
  } else if (name == "--raim") {
    corrected.raim = true;
  } else if (name == "--significancia") {
    double probability = 0.0;
    // 0 is accepted because it means no test, while 0.5 itself is refused.
    if (!readCoordinate(value, probability) || probability < 0.0 || !(probability < 0.5)) {
      message = "significancia '" + value +
                "' invalida: a probabilidade de falso alarme, de 0 (sem teste) a 0.5";
      return false;
    }
    corrected.testProbability = probability;
  } else if (name == "--pdop-max") {
    double limit = 0.0;
    // There is no upper limit of its own beyond readCoordinate's, and 0 passes because it turns
    // the PDOP limit off.
    if (!readCoordinate(value, limit) || limit < 0.0) {
      message = "PDOP '" + value + "' invalido em --pdop-max: 0 (sem limite) ou mais";
      return false;
    }
    corrected.pdopLimit = limit;
  } else if (!readCount(value, 1, 1000000000, options.detailEpoch)) {
    // This is --detalhe, the last of the names takeOption sends here. Epochs count from 1, which
    // leaves the initial 0 of detailEpoch free to mean that no detail was asked.
    message = "epoca '" + value + "' invalida em --detalhe: um inteiro positivo";
    return false;
  }
  return true;
}

// --sistemas and --codigo-E, -C, -R, -J.
bool takeSystemOption(const std::string& name, const std::string& value, LabOptions& options,
                      std::string& message) {
  // The list replaces systemsAsked as a whole; whether it suits the model and the code options is
  // left to checkSystemOptions.
  if (name == "--sistemas") return parseSystemList(value, options.systemsAsked, message);
  GnssSystem system = GnssSystem::gps;
  // The lookup's result needs no test: names get here only after being found in kOptions, so the
  // last letter is E, C, R, J or I.
  systemOfLetter(name.back(), system);
  if (!codeFitsSystem(system, value)) {
    // The sample shown has to be a code that codeFitsSystem accepts for that system. The band 1
    // entries of beidou and irnss have no C attribute, so C1C would be refused there, and they are
    // shown C2I and C5A.
    message = "codigo '" + value + "' invalido em " + name + ": nao e um codigo " +
              systemName(system) + " (um tipo RINEX 3 de codigo, como " +
              (system == GnssSystem::beidou  ? "C2I"
               : system == GnssSystem::irnss ? "C5A"
                                             : "C1C") +
              ", ou o nome RINEX 2)";
    return false;
  }
  // The slot is the system's enum value. An empty string in it means the option was not given,
  // which is how checkSystemOptions recognises it.
  options.observation.systemCode[static_cast<int>(system)] = value;
  return true;
}

// The systems asked against the model and the codes given: the teaching model is GPS alone,
// and a code option names a system the run solves with.
bool checkSystemOptions(LabOptions& options, std::string& message) {
  const unsigned gps = systemBit(GnssSystem::gps);
  // Walks the systems rather than the arguments, so with several conflicts the first in
  // kCodeOptionSystems is reported, not the first typed.
  for (const GnssSystem system : kCodeOptionSystems) {
    if (options.observation.systemCode[static_cast<int>(system)].empty()) continue;
    const std::string name = std::string("--codigo-") + systemLetter(system);
    if (options.model != "completo") {
      message = "o modelo didatico e so GPS: " + name + " vale com --modelo completo";
      return false;
    }
    // A zero systemsAsked means --sistemas was not given, and a code option is then fine by
    // itself. With --sistemas G,C, however, --codigo-E is refused, because its code would belong
    // to a system left out of the run.
    if (options.systemsAsked != 0 && (options.systemsAsked & systemBit(system)) == 0) {
      message = name + " sem " + systemLetter(system) + " em --sistemas " +
                systemListText(options.systemsAsked);
      return false;
    }
  }
  // G alone passes with the teaching model: its bit is 1, and 1 & ~1 leaves nothing. G,E is 1 + 4
  // = 5, which leaves 4 and is refused.
  if (options.model != "completo" && (options.systemsAsked & ~gps) != 0) {
    message = "o modelo didatico e so GPS: --sistemas " + systemListText(options.systemsAsked) +
              " pede outros sistemas (use --modelo completo)";
    return false;
  }
  // The default of the corrected model, every system with observations and records, is
  // worked out once the navigation files are read.
  options.corrected.systems = options.model == "completo" ? options.systemsAsked : gps;
  // Without --sistemas the two sets differ under the full model: corrected.systems stays 0,
  // marking a default still to be worked out, while the reader's set begins as GPS.
  options.observation.systems = options.systemsAsked != 0 ? options.systemsAsked : gps;
  return true;
}

// Applies one option. The name must be in kOptions and values must hold the number of words its
// rule states, because --referencia reads three of them without checking the size.
bool takeOption(const std::string& name, const std::vector<std::string>& values,
                LabOptions& options, std::string& message) {
  // Options that take no word get an empty value here, so their branches have to come before the
  // test for an empty file name.
  const std::string value = values.empty() ? std::string() : values[0];
  // The nine characters compared include the final hyphen, so plain --codigo does not match and
  // goes on to the reading options.
  if (name == "--sistemas" || name.compare(0, 9, "--codigo-") == 0) {
    return takeSystemOption(name, value, options, message);
  }
  if (name == "--codigo" || name == "--inicio" || name == "--fim" || name == "--intervalo" ||
      name == "--epocas") {
    return takeReadingOption(name, value, options.observation, message);
  }
  // This list and the branches of takeCorrectedOption must agree: a name added here without a
  // branch there would be read as --detalhe.
  if (name == "--ionosfera" || name == "--sem" || name == "--mascara" || name == "--raim" ||
      name == "--detalhe" || name == "--significancia" || name == "--pdop-max") {
    return takeCorrectedOption(name, value, options, message);
  }
  if (name == "--referencia") {
    // The coordinates are written as they are read, so a bad third one leaves the first two
    // changed. hasReference is set only when all three have been accepted.
    for (int k = 0; k < 3; ++k) {
      if (!readCoordinate(values[k], options.reference[k])) {
        message = "coordenada '" + values[k] + "' invalida em --referencia: X Y Z em metros";
        return false;
      }
    }
    options.hasReference = true;
  } else if (name == "--modelo") {
    // The name is checked against the table now, and a refusal lists the table's names, so a model
    // added there appears in the message without a change here.
    if (findPositioningModel(value) == nullptr) {
      message = "modelo '" + value + "' desconhecido; modelos:";
      for (int k = 0; k < kPositioningModelCount; ++k) {
        message += std::string(" ") + kPositioningModels[k].name;
      }
      return false;
    }
    options.model = value;
  } else if (name == "--resumo") {
    options.summaryOnly = true;
  } else if (name == "--orcamento") {
    options.budget = true;
  } else if (name == "--escala-comum") {
    options.commonScale = true;
  } else if (value.empty()) {
    // The flags without a value have been handled above, so an empty value here means a file
    // option written as --csv= or followed by an empty argument.
    message = "nome de arquivo vazio em " + name;
    return false;
  } else if (name == "--csv") {
    options.csvPath = value;
  } else if (name == "--grafico") {
    options.svgPath = value;
  } else if (name == "--relatorio") {
    options.reportPath = value;
  } else if (name == "--tabela") {
    options.tablePath = value;
  } else {
    // --kml is the one name of kOptions that no earlier test has taken.
    options.kmlPath = value;
  }
  return true;
}

}  // namespace

bool parseSystemList(const std::string& text, unsigned& systems, std::string& message) {
  // Starting from none makes the result depend on this text alone. After a refusal it holds the
  // systems read before the bad one.
  systems = 0;
  std::size_t at = 0;
  // The comparison includes text.size() so that a trailing comma is noticed. For "G,E" the
  // position goes 0, 2, 4 and stops past the size of 3; for "G," it goes 0, 2, and 2 equals the
  // size, giving an empty name that is refused. An empty text is refused the same way, so success
  // means at least one system.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(at, end - at);
    GnssSystem system = GnssSystem::gps;
    if (name.empty()) {
      message = "sistema vazio em --sistemas '" + text + "': use letras separadas por virgulas, " +
                "como G,E,C,R,J";
      return false;
    }
    // A longer name is never looked up and leaves system at gps, whose bit would pass the
    // kLabSystems test; the letter result is what refuses it.
    const bool letter = name.size() == 1 && systemOfLetter(name[0], system);
    if (!letter || (kLabSystems & systemBit(system)) == 0) {
      // The two endings separate a real system outside the lab's set, which is SBAS, from a name
      // that is no system at all.
      message = "sistema '" + name + "' " +
                (letter ? std::string("(") + systemName(system) + ") fora do modelo completo"
                        : std::string("desconhecido")) +
                " em --sistemas; sistemas: G (GPS), R (GLONASS), E (Galileo), C (BeiDou), " +
                "J (QZSS), I (NavIC)";
      return false;
    }
    if ((systems & systemBit(system)) != 0) {
      message = "sistema " + name + " dado duas vezes em --sistemas";
      return false;
    }
    systems |= systemBit(system);
    at = end + 1;
  }
  return true;
}

// The letters come out in enum order whatever order was typed: "E,G" is stored as 4 + 1 = 5 and
// printed as "G,E". An empty set gives an empty string.
std::string systemListText(unsigned systems) {
  std::string text;
  for (int s = 0; s < kSystemCount; ++s) {
    if ((systems & (1u << s)) == 0) continue;
    if (!text.empty()) text += ',';
    text += systemLetter(static_cast<GnssSystem>(s));
  }
  return text;
}

bool codeFitsSystem(GnssSystem system, const std::string& code) {
  for (const CodesOfSystem& codes : kCodesOfSystems) {
    if (codes.system != system) continue;
    // The length tells the two naming styles apart: two characters for a RINEX 2 name, three for a
    // RINEX 3 code type.
    if (code.size() == 2) {
      for (const char* name : codes.rinex2) {
        // The null test has to come first, since comparing a std::string with a null pointer is
        // undefined.
        if (name != nullptr && code == name) return true;
      }
      return false;
    }
    // The leading C restricts this to pseudoranges: the L, D and S types of the same band and mode
    // are refused.
    if (code.size() != 3 || code[0] != 'C') return false;
    for (const char* band : codes.bands) {
      if (band != nullptr && band[0] == code[1]) {
        // The band's first character is its digit and is skipped, so it can't match as an
        // attribute. For GPS C2W, the digit 2 picks "2CDSLXPWYM", and W is found in the rest. The
        // first entry with the digit settles the answer.
        return std::string(band + 1).find(code[2]) != std::string::npos;
      }
    }
    return false;
  }
  return false;
}

bool parseLabCommandLine(const std::vector<std::string>& arguments, LabOptions& options,
                         std::string& message) {
  options.observation.maxEpochs = 0;
  // Help is looked for before anything is parsed, so it is given even beside a mistaken option.
  // The return is true with the paths still empty, and callers must test help before using them.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h" || argument == "--ajuda") {
      options.help = true;
      return true;
    }
  }
  std::vector<std::string> files;
  std::vector<std::string> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument or a lone hyphen counts as a file name. Negative coordinates also begin
    // with a hyphen, but those after --referencia are consumed with it and do not reach this test.
    if (argument.size() < 2 || argument[0] != '-') {
      files.push_back(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without an equals sign, find gives npos and substr returns the whole argument.
    const std::string name = argument.substr(0, equals);
    const OptionRule* rule = findOption(name);
    if (rule == nullptr) {
      message = "opcao '" + name + "' desconhecida";
      return false;
    }
    // A second value would silently replace the first.
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      message = "opcao " + name + " dada duas vezes";
      return false;
    }
    given.push_back(name);
    std::vector<std::string> values;
    if (equals != std::string::npos) {
      // The equals form carries a single value, so flags and the three coordinates of --referencia
      // are refused here.
      if (rule->values != 1) {
        message = "a opcao " + name +
                  (rule->values == 0 ? " nao leva valor" : " leva 3 valores separados por espacos");
        return false;
      }
      values.push_back(argument.substr(equals + 1));
    } else {
      // The last word wanted is at i + values and must be inside the list. With 5 arguments,
      // --referencia at index 1 ends at 4 and fits; at index 2 it would need index 5.
      if (i + static_cast<std::size_t>(rule->values) >= arguments.size() && rule->values > 0) {
        message = "falta o valor de " + name;
        return false;
      }
      // Words are taken as they stand, even with a leading hyphen, so that negative coordinates
      // work. Moving i here keeps the outer loop from reading them again as options or files.
      for (int k = 0; k < rule->values; ++k) values.push_back(arguments[++i]);
    }
    if (!takeOption(name, values, options, message)) return false;
  }
  // Position gives the files their roles: the first is the observations and all the others are
  // navigation, kept in the order given.
  if (files.size() < 2) {
    message = "esperados 2 arquivos (OBS NAV), recebidos " + std::to_string(files.size());
    return false;
  }
  options.observationPath = files[0];
  options.navigationPaths.assign(files.begin() + 1, files.end());
  if (options.correctedOptionGiven && options.model != "completo") {
    message = "--ionosfera, --sem, --mascara, --raim e --detalhe valem com --modelo completo";
    return false;
  }
  if (!checkSystemOptions(options, message)) return false;
  // The second code for the ionosphere-free combination.
  if (options.corrected.ionosphere == IonosphereMode::ionosphereFree) {
    // This makes P2 the second code read beside the main one; the other ionosphere choices leave
    // the field as it was.
    options.observation.fourthType = "P2";
  }
  const ObservationOptions& obs = options.observation;
  // A single limit leaves the window open on the other side, so the order is tested only when both
  // are given. Equal times pass and select one instant.
  if (obs.hasStart && obs.hasEnd && secondsBetween(obs.end, obs.start) < 0.0) {
    message = "--fim antes de --inicio";
    return false;
  }
  return true;
}

std::string labUsageText() {
  // Defaults and limits quoted in this text are plain words, not values read from the settings, so
  // changing a default means changing it here too.
  std::string text =
      "Uso: tavorin-lab OBS NAV [NAV...] [opcoes]\n"
      "     tavorin-lab --help\n"
      "\n"
      "Processa todas as epocas de um arquivo RINEX de observacao (2.10/2.11, 3.02 a\n"
      "3.05 ou 4) com um arquivo de navegacao (RINEX 2, 3 ou 4), em GPS ou, com o\n"
      "modelo completo, em todos os sistemas que os arquivos tem: uma linha\n"
      "por epoca (semana GPS e segundos da semana, data e hora, satelites usados, PDOP,\n"
      "RMS dos residuos, sigma a posteriori, E/N/U em relacao a referencia, iteracoes,\n"
      "estado) e um resumo estatistico. Varios arquivos de navegacao (dias seguidos,\n"
      "por exemplo) sao lidos um depois do outro.\n"
      "\n"
      "OBS e NAV podem vir compactados pelo metodo Hatanaka (CRINEX), comprimidos com\n"
      "gzip, bzip2 ou compress (.Z) ou dentro de um zip, reconhecidos pelo conteudo:\n"
      "de um zip vem, para OBS, o arquivo de observacao e, para NAV, o de navegacao\n"
      "GPS (ou misto); o mesmo zip de uma estacao-dia pode ser OBS e NAV.\n"
      "\n"
      "Opcoes (--opcao valor ou --opcao=valor):\n"
      "  --codigo COD        pseudodistancia: C1 (padrao), P1, C2, P2, C5, ou o tipo\n"
      "                      RINEX 3 (C1C, C1W, C2W, C5Q, ...)\n"
      "  --sistemas G,E,...  com o modelo completo, os sistemas da solucao: G (GPS),\n"
      "                      R (GLONASS), E (Galileo), C (BeiDou), J (QZSS), I\n"
      "                      (NavIC), com um relogio do receptor cada; padrao: todos\n"
      "                      os que tem observacoes e registros de navegacao (o\n"
      "                      modelo didatico e so GPS)\n"
      "  --codigo-E COD      com o modelo completo, o codigo de Galileo (padrao C1C,\n"
      "                      ou C1X); --codigo-C o de BeiDou (C2I ou C2X), --codigo-R\n"
      "                      o de GLONASS (C1C), --codigo-J o de QZSS (C1C),\n"
      "                      --codigo-I o de NavIC (C5A ou C5X); com --sistemas, o\n"
      "                      sistema tem de estar nela\n"
      "  --inicio DATA       primeira epoca, AAAA-MM-DDTHH:MM:SS (inclusive)\n"
      "  --fim DATA          ultima epoca (inclusive)\n"
      "  --intervalo S       cada epoca processada fica pelo menos S segundos depois\n"
      "                      da anterior\n"
      "  --epocas N          no maximo N epocas ('todas', o padrao, para nao limitar)\n"
      "  --referencia X Y Z  posicao de referencia ECEF em metros (padrao: a posicao\n"
      "                      aproximada do cabecalho)\n"
      "  --modelo NOME       modelo de posicionamento:\n";
  // The default mark goes to the first entry of the table, which therefore has to be the model
  // LabOptions starts with.
  for (int k = 0; k < kPositioningModelCount; ++k) {
    text += std::string("      ") + kPositioningModels[k].name + (k == 0 ? " (padrao): " : ": ") +
            kPositioningModels[k].description + "\n";
  }
  text +=
      "  --ionosfera MODO    com o modelo completo: klobuchar (padrao, coeficientes do\n"
      "                      cabecalho de navegacao), livre (combinacao livre da\n"
      "                      ionosfera do codigo com P2) ou nenhuma\n"
      "  --sem EF[,EF...]    com o modelo completo, deixa de fora efeitos:\n";
  // These are the same names parseEffectList prints when it refuses one, so help and error message
  // stay in step.
  for (const EffectName& e : kEffectNames) {
    text += std::string("      ") + e.name + ": " + e.description + "\n";
  }
  text +=
      "  --mascara GRAUS     com o modelo completo, satelites abaixo desta elevacao\n"
      "                      ficam de fora (padrao 0)\n"
      "  --raim              com o modelo completo, o pior satelite sai quando seu\n"
      "                      residuo falha no teste (t de Student a 0,1%) e restam 5,\n"
      "                      ou quando a epoca falha no qui-quadrado e restam 6\n"
      "  --significancia P   com o modelo completo, o teste de qui-quadrado dos\n"
      "                      residuos a probabilidade P de falso alarme (padrao 0.001;\n"
      "                      0 sem teste)\n"
      "  --pdop-max D        com o modelo completo, uma epoca com PDOP acima de D e\n"
      "                      rejeitada (padrao 10; 0 sem limite)\n"
      "  --orcamento         depois do resumo, o orcamento de erros: os modelos\n"
      "                      didatico e completo, o completo sem cada efeito e cada\n"
      "                      efeito sozinho, contra a referencia\n"
      "  --detalhe N         com o modelo completo, cada satelite da epoca N em cada\n"
      "                      iteracao: elevacao, azimute e cada termo em metros\n"
      "  --resumo            so o resumo, sem as linhas das epocas\n"
      "  --csv ARQ           uma linha por epoca, com X, Y, Z, latitude, longitude,\n"
      "                      altura e relogio\n"
      "  --grafico ARQ.svg   E, N e U no tempo, dispersao horizontal e satelites\n"
      "  --kml ARQ.kml       as posicoes como trilha KML\n"
      "  --relatorio ARQ.html  o relatorio da execucao: uma pagina HTML completa\n"
      "                      (cabecalho, resumo, E/N/U, dispersao, satelites, DOP,\n"
      "                      ceu, residuos, orcamento e detalhe quando pedidos)\n"
      "  --escala-comum      no relatorio, E, N e U numa mesma escala\n"
      "  --tabela ARQ.csv    acrescenta a ARQ uma linha com o resumo da execucao\n"
      "                      (o cabecalho so quando o arquivo e novo); execucoes\n"
      "                      simultaneas nunca misturam linhas\n"
      "\n"
      "Estados: ok; indeterminada (menos de 4 satelites; com varios sistemas, menos\n"
      "de 3 mais um por sistema: poucos satelites para os relogios); sem efemeride\n"
      "(menos de 4 satelites com efemeride a ate 2 horas); sem convergencia (10\n"
      "iteracoes); invalida (geometria singular); com o modelo completo, rejeitada\n"
      "(residuos: falha no teste de qui-quadrado; sem redundancia: 4 satelites, nada\n"
      "a testar; confiabilidade: um erro que o teste nao veria moveria a posicao mais\n"
      "de 100 m; geometria: PDOP acima do limite). So as epocas ok entram nas\n"
      "estatisticas.\n"
      "\n"
      "Saida 0 em sucesso, 1 com uma entrada recusada (nada e gravado), 2 com um erro\n"
      "de uso.\n"
      "\n"
      "Exemplos:\n"
      "  tavorin-lab 07590920.05o 07590920.05n\n"
      "  tavorin-lab 07590920.05o 07590920.05n --resumo \\\n"
      "      --referencia -3976219.258 3382371.435 3652511.347\n"
      "  tavorin-lab 07590920.05o 07590920.05n --modelo completo --orcamento \\\n"
      "      --referencia -3976219.258 3382371.435 3652511.347\n"
      "  tavorin-lab 07590920.05o 07590920.05n --modelo completo --ionosfera livre \\\n"
      "      --sem sagnac,relatividade --detalhe 1\n"
      "  tavorin-lab ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz \\\n"
      "      ESBC00DNK_R_20201770000_01D_MN.rnx.gz --modelo completo --sistemas G,E \\\n"
      "      --orcamento\n"
      "  tavorin-lab usno0200.05o brdc0200.05n --intervalo=300 --csv usno.csv \\\n"
      "      --grafico usno.svg --kml usno.kml\n";
  return text;
}
