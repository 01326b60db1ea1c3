// SPDX-License-Identifier: Apache-2.0
#include "Options.h"

#include "Numbers.h"
#include "VolatilityGrid.h"

namespace eurocall::tool {

// Registers the flag with a string callback rather than a typed option, so the text reaches
// ParseDouble untouched and the result is written straight into the slot. The option is mandatory
// only when `required` is set.
CLI::Option* AddNumber(CLI::App* app, Param p, Values* values, bool required) {
  const std::string flag = "--" + std::string(ParamName(p));
  // The slot's address is taken once and captured by the callback, so `values` must outlive the
  // parse; the commands keep their options in a shared object for that reason.
  double* target = &At(*values, p);
  CLI::Option* option = app->add_option_function<std::string>(
                               flag,
                               [flag, target](const std::string& text) {
                                 const NumberText status = ParseDouble(text, target);
                                 // Any status other than kNumber stops the parse with an error
                                 // naming the flag and the problem.
                                 if (status != NumberText::kNumber) {
                                   throw CLI::ValidationError(flag, NumberProblem(text, status));
                                 }
                               },
                               std::string(ParamHelp(p)))
                            ->type_name("NUM");
  if (required) option->required();
  return option;
}

CLI::Option* AddMethod(CLI::App* app, std::string* method, std::vector<std::string> choices) {
  // The choice count alone selects the help text: three choices are taken to include "both".
  const std::string help = choices.size() == 3 ? "exact (panels and an adaptive tail), fast (panels) or both"
                                               : "exact (panels and an adaptive tail) or fast (panels)";
  // IsMember rejects any word outside `choices`, and capture_default_str shows the method's
  // current value (for example "both") as the default in the help.
  return app->add_option("--method", *method, help)->check(CLI::IsMember(std::move(choices)))->capture_default_str();
}

void AddKindAndDividend(CLI::App* app, Request* request) {
  OptionKind* kind = &request->kind;
  app->add_option_function<std::string>(
         "--kind",
         [kind](const std::string& text) {
           const auto named = OptionKindNamed(text);
           // OptionKindNamed ignores case, so "PUT" is accepted; any other word, the empty one
           // included, stops the parse.
           if (!named) throw CLI::ValidationError("--kind", "'" + text + "' is neither call nor put");
           *kind = *named;
         },
         "call (the default) or put, priced by put-call parity on the call")
      ->type_name("call|put");
  // --q is optional: when it is not given, its slot keeps the value it already held, and the help
  // shows 0.
  AddNumber(app, Param::q, &request->values, false)->default_str("0");
}

CLI::Option* AddValueList(CLI::App* app, const std::string& flag, std::string* text, const std::string& help,
                          const std::string& letter, std::size_t maxCount) {
  // With flag "--strikes", help "strikes" and letter "K", the help reads "strikes from LO to HI in
  // steps of STEP, or a list K1,K2,...".
  return app->add_option(flag, *text, help + " from LO to HI in steps of STEP, or a list " + letter + "1," + letter + "2,...")
      ->required()
      ->type_name("LO:HI:STEP|" + letter + ",...")
      ->check([maxCount](const std::string& given) {
        std::vector<double> ignored;
        return ParseValueList(given, maxCount, &ignored);
      });
}

void AddDrawingOutputs(CLI::App* app, std::string* output, std::string* svg, std::string* unit, const std::string& what) {
  // None of the three is required; the commands test the SVG path and the unit for emptiness to
  // decide whether to draw and how to label the strike axis.
  app->add_option("-o,--output", *output, "write the CSV here instead of standard output");
  app->add_option("--svg", *svg, "also draw " + what + " into this SVG file")->type_name("FILE");
  app->add_option("--unit", *unit, "the unit of S and K, for the drawing's strike axis (USD, index points)")
      ->type_name("TEXT");
}

}  // namespace eurocall::tool
