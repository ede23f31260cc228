#include "graph/LinkValues.h"

#include <algorithm>

#include "support/Errors.h"
#include "support/Text.h"

namespace netrel {

LinkReliabilityChoice ReadLinkValues(const LinkValueTexts& texts, const LinkValueNames& names) {
  if (texts.p && texts.q) {
    throw ConversionError(names.p + " and " + names.q + " both fix every link: give one of them");
  }
  if (texts.pAttribute && texts.qAttribute) {
    throw ConversionError(names.pAttribute + " and " + names.qAttribute +
                          " both name where links' values come from: give one");
  }
  LinkReliabilityChoice choice;
  for (const bool failure : {false, true}) {
    const std::optional<std::string>& text = failure ? texts.q : texts.p;
    if (!text) continue;
    std::string point = *text;
    std::replace(point.begin(), point.end(), ',', '.');
    const Probability given = ReadProbability(point, failure ? names.q : names.p);
    choice.p = failure ? given.complement : given.value;
    choice.q = failure ? given.value : given.complement;
  }
  for (const bool failure : {false, true}) {
    const std::optional<std::string>& name = failure ? texts.qAttribute : texts.pAttribute;
    if (!name) continue;
    if (name->empty()) {
      throw ConversionError((failure ? names.qAttribute : names.pAttribute) +
                            " needs a link attribute's name");
    }
    choice.attribute = *name;
    choice.failures = failure;
  }
  if (texts.q && !texts.pAttribute) choice.failures = true;
  return choice;
}

}  // namespace netrel
