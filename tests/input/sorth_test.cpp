/*
 * Tests of SORTH, which reorders the first NSPEC positions of the store by ascending FPUMP and
 * carries INDX, FILNAM and AMPSEG along. Each slot starts with INDX equal to its own number and
 * with data derived from that number. Afterwards INDX[p] names the slot now at position p, and the
 * other fields are checked against that slot.
 */
#include "input/sorth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace torve {
namespace {

struct SortCase {
  std::vector<double> fpump;  // by slot
  std::vector<int> indx;      // expected slot of each position
};

TEST(Sorth, Orderings) {
  // Equal frequencies do not keep slot order: two equal values come out as 2,1 and three as 2,3,1,
  // while the two 100s of the fourth case come out as 2 then 4.
  const SortCase cases[] = {
      {{1.0, 2.0, 3.0, 4.0, 5.0}, {1, 2, 3, 4, 5}},
      {{2.0, 1.0}, {2, 1}},
      {{7.0, 7.0}, {2, 1}},
      {{5.0, 5.0, 5.0}, {2, 3, 1}},
      {{300.0, 100.0, 200.0, 100.0}, {2, 4, 3, 1}},
      {{9.0, 8.0, 7.0, 6.0, 5.0, 4.0}, {6, 5, 4, 3, 2, 1}},
  };
  auto st = std::make_unique<SpectrumStore>();
  for (const SortCase& c : cases) {
    const int n = static_cast<int>(c.fpump.size());
    st->NSPEC = n;
    for (int k = 1; k <= n; ++k) {
      st->FPUMP[k] = c.fpump[static_cast<size_t>(k - 1)];
      st->INDX[k] = static_cast<int16_t>(k);
      st->FILNAM[k] = "file" + std::to_string(k);
      // The value 10k+j makes every AMPSEG row identify its slot.
      for (int j = 1; j <= 7; ++j) st->AMPSEG[k][j] = static_cast<float>(10 * k + j);
    }
    SORTH(*st);
    for (int p = 1; p <= n; ++p) {
      SCOPED_TRACE(p);
      const int slot = c.indx[static_cast<size_t>(p - 1)];
      EXPECT_EQ(st->INDX[p], slot);
      EXPECT_EQ(st->FPUMP[p], c.fpump[static_cast<size_t>(slot - 1)]);
      EXPECT_EQ(st->FILNAM[p], "file" + std::to_string(slot));
      for (int j = 1; j <= 7; ++j) EXPECT_EQ(st->AMPSEG[p][j], static_cast<float>(10 * slot + j));
    }
  }
}

// A larger shuffled campaign comes out ascending, with every slot exactly once.
TEST(Sorth, LargeCampaignIsAPermutationInAscendingOrder) {
  auto st = std::make_unique<SpectrumStore>();
  const int n = MAXSPC;
  st->NSPEC = n;
  uint32_t x = 12345;
  std::vector<double> by_slot(n + 1);
  for (int k = 1; k <= n; ++k) {
    x = x * 1103515245u + 12345u;
    // (x>>16)%400 gives 400 steps of 0.25 from 8000 up to 8099.75.
    by_slot[k] = 8000.0 + (x >> 16) % 400 * 0.25;  // many equal frequencies
    st->FPUMP[k] = by_slot[k];
    st->INDX[k] = static_cast<int16_t>(k);
    st->FILNAM[k] = std::to_string(k);
  }
  SORTH(*st);
  std::vector<int> seen(n + 1, 0);
  for (int p = 1; p <= n; ++p) {
    if (p > 1) {
      EXPECT_LE(st->FPUMP[p - 1], st->FPUMP[p]);
    }
    const int slot = st->INDX[p];
    ASSERT_GE(slot, 1);
    ASSERT_LE(slot, n);
    ++seen[slot];
    EXPECT_EQ(st->FPUMP[p], by_slot[slot]);
    EXPECT_EQ(st->FILNAM[p], std::to_string(slot));
  }
  // Each slot appears exactly once, so the result is a permutation.
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), n);
}

}  // namespace
}  // namespace torve
