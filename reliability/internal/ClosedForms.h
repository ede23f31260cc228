// Closed forms for the all-terminal reliability of three, four and five nodes, written once
// for both factorings. A cell qij is the failure probability of the link i-j (1 when there is
// none), pij its reliability (0 when there is none). Four and five nodes give the failure
// probability E (the reliability is 1 - E, stored as a 64-bit value); E is a sum of products
// of the failure cells, so it keeps its relative precision when the links are nearly perfect.
// Every term marked double is stored as a 64-bit value; the arithmetic inside a term runs in
// extended precision. The terms are taken exactly as they stand: only the whole expression
// equals the reliability, and their order fixes the bits of the result.
#pragma once

#ifndef NETREL_RELIABILITY_INTERNALS
#error "reliability/internal/ is the engine's own; include reliability/Evaluate.h instead"
#endif

namespace netrel::closed_forms {

// Each term is computed in extended precision and stored as a 64-bit value where it stands:
// those narrowing conversions are the arithmetic of the forms, not slips.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-conversion"
#pragma GCC diagnostic ignored "-Wconversion"

using Real = long double;

// A 64-bit cell of a link table read afresh at every use. The x87 unit has eight registers;
// given converted cells, the compiler keeps every one of them and spills it as an 80-bit
// value, and those spills cost more than the arithmetic. The empty asm tells the compiler that
// the cell may have changed, so every use becomes an operation straight on the 64-bit cell,
// with the same value.
class FreshCell {
 public:
  explicit FreshCell(double& cell) : cell_(&cell) {}
  operator Real() const {
    asm("" : "+m"(*cell_));
    return *cell_;
  }

 private:
  double* cell_;
};

template <class Q>
double FiveNodesFailure(Q q12, Q q13, Q q14, Q q15, Q q23, Q q24, Q q25, Q q34, Q q35, Q q45) {
  const double a1 = 1 - (q24 * q25 + q34 * q35) * q23;
  const double a2 = 1 - (q13 * q35 + q14 * q45) * q34;
  const double a3 = 1 - (q14 * q24 + q15 * q25) * q45;
  const double a4 = 1 - (q12 * q13 + q25 * q35) * q15;
  const double a5 = 1 - (q13 * q14 + q23 * q24) * q12;
  const double b1 = (1 - q12) * (1 - q34) * (1 - q35) +
                    (1 - q12) * (1 - q45) * ((1 - q34) * q35 + (1 - q35) * q34) +
                    q12 * q34 * q35 * (1 - 4 * q45);
  const double b2 = (1 - q14) * (1 - q15) * (1 - q23) +
                    (1 - q23) * (1 - q45) * ((1 - q14) * q15 + (1 - q15) * q14) + q15 * q23 * q45;
  const double b3 = (1 - q12) * (1 - q15) * (1 - q34) +
                    (1 - q25) * (1 - q34) * ((1 - q12) * q15 + (1 - q15) * q12) + q12 * q34 * q25;
  const double b4 = (1 - q12) * (1 - q13) * (1 - q45) +
                    (1 - q23) * (1 - q45) * ((1 - q12) * q13 + (1 - q13) * q12) + q12 * q23 * q45;
  const double b5 = (1 - q23) * (1 - q15) * (1 - q24) +
                    (1 - q15) * (1 - q34) * ((1 - q23) * q24 + (1 - q24) * q23) + q15 * q24 * q34;
  const double b6 = (1 - q13) * (1 - q24) * (1 - q25) +
                    (1 - q13) * (1 - q45) * ((1 - q24) * q25 + (1 - q25) * q24) + q13 * q25 * q45;
  const double b7 = (1 - q14) * (1 - q23) * (1 - q25) +
                    (1 - q14) * (1 - q35) * ((1 - q23) * q25 + (1 - q25) * q23) + q14 * q23 * q35;
  const double b8 = (1 - q13) * (1 - q15) * (1 - q24) +
                    (1 - q24) * (1 - q35) * ((1 - q13) * q15 + (1 - q15) * q13) + q13 * q15 * q24;
  const double b9 = (1 - q13) * (1 - q14) * (1 - q25) +
                    (1 - q25) * (1 - q34) * ((1 - q13) * q14 + (1 - q14) * q13) + q13 * q14 * q25;
  const double b10 = (1 - q12) * (1 - q14) * (1 - q35) +
                     (1 - q24) * (1 - q35) * ((1 - q12) * q14 + (1 - q14) * q12) + q14 * q24 * q35;

  // The stored terms re-enter the sum in extended precision.
  const Real A1 = a1, A2 = a2, A3 = a3, A4 = a4, A5 = a5;
  const Real B1 = b1, B2 = b2, B3 = b3, B4 = b4, B5 = b5;
  const Real B6 = b6, B7 = b7, B8 = b8, B9 = b9, B10 = b10;
  const double e = q13 * q14 * (q12 * q15 * A1 + q24 * q23 * (q15 * q25 * B1 + q35 * q45 * B3)) +
                   q24 * q25 * (q12 * q23 * A2 + q34 * q35 * (q12 * q13 * B2 + q14 * q15 * B4)) +
                   q13 * q34 * (q23 * q35 * A3 + q15 * q45 * (q12 * q24 * B7 + q23 * q25 * B10)) +
                   q14 * q45 * (q24 * q34 * A4 + q12 * q25 * (q13 * q35 * B5 + q23 * q34 * B8)) +
                   q15 * q35 * (q25 * q45 * A5 + q12 * q23 * (q14 * q34 * B6 + q24 * q45 * B9));
  return e;
}

template <class Q>
double FourNodesFailure(Q q12, Q q13, Q q14, Q q23, Q q24, Q q34) {
  // Four ways to cut off one node, three to split the nodes into two pairs.
  const double e =
      6 * q12 * q23 * q34 * q14 * q24 * q13 -
      2 * (q23 * q14 * q24 * q13 * (q12 + q34 - 0.5) + q12 * q34 * q24 * q13 * (q23 + q14 - 0.5) +
           q12 * q23 * q34 * q14 * (q24 + q13 - 0.5)) +
      q12 * q23 * q24 + q12 * q14 * q13 + q23 * q34 * q13 + q34 * q14 * q24;
  return e;
}

template <class Q>
double ThreeNodes(Q p12, Q p13, Q p23) {
  // All three links work, or exactly one of them fails.
  return static_cast<double>(p12 * p13 * p23 + (1 - p12) * p13 * p23 + (1 - p13) * p12 * p23 +
                             p12 * p13 * (1 - p23));
}

// The failure probability of three nodes: at least two of the three links fail.
template <class P, class Q>
long double ThreeNodesFailure(P p12, P p13, P p23, Q q12, Q q13, Q q23) {
  return q12 * q13 * p23 + q12 * q23 * p13 + q13 * q23 * p12 + q12 * q13 * q23;
}

// The failure form of a link's reliability as the closed forms read it: 1 - p in 80 bits, stored
// as a 64-bit value.
inline double FailureOf(double p) { return static_cast<double>(1 - static_cast<Real>(p)); }

// The reliability 1 - E of a failure probability E of four or five nodes.
inline double FromFailure(double e) { return static_cast<double>(1 - static_cast<Real>(e)); }

#pragma GCC diagnostic pop

}  // namespace netrel::closed_forms
