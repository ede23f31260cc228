#pragma once

#include <optional>
#include <string>

#include "graph/NetworkFile.h"

namespace netrel {

// What a user gives for the links' reliabilities, as texts, before any is read: one value for
// every link (p, or its failure probability q) and the link attribute that holds each link's
// own value (a reliability, or a failure probability). Absent: not given.
struct LinkValueTexts {
  std::optional<std::string> p = {}, q = {};
  std::optional<std::string> pAttribute = {}, qAttribute = {};
};

// How a front end spells each of them in its messages: "--p", "p", "Link reliability".
struct LinkValueNames {
  std::string p, q, pAttribute, qAttribute;
};

// The one reading of those texts for the command line, the window and Python. At most one of
// p and q, at most one of the attributes (ConversionError naming both otherwise: each fixes
// the same thing). p or q is read by ReadProbability after a decimal comma becomes a point,
// its complement from the same digits (q 1e-12 keeps every digit of 1 - R; so does p
// 0.999999999999). An attribute's name is not empty. Given q and no p attribute, an edge list's
// third column is read as failure probabilities too. Errors: ConversionError for a text that
// is not a number or a pair given together, RangeError for a number outside 0..1. Cost: O(text).
LinkReliabilityChoice ReadLinkValues(const LinkValueTexts& texts, const LinkValueNames& names);

}  // namespace netrel
