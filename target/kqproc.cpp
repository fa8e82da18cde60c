// Processor database: constant rows keyed by processor number, and
// pure accessors over them.  The rows themselves live in kqproc_rows.inc.
#include "target/kqproc.h"

#include "support/assert.h"

namespace {

// Too many rows do not compile, and missing ones would be zero-filled with number 0, which the
// order check below rejects.
constexpr processor_description_t kRows[NUMBER_OF_PROCESSORS] = {
#include "kqproc_rows.inc"
};

// The table is stored in processor-number order so a number indexes its row.
constexpr bool rowsAreInNumberOrder() {
  for (int i = 0; i < NUMBER_OF_PROCESSORS; ++i)
    if (kRows[i].number != i + 1) return false;
  return true;
}
static_assert(rowsAreInNumberOrder(), "kqproc rows must be listed in processor-number order");

// Rounds up for positive values: 5000 locations in pages of 2048 give (5000 + 2047) / 2048 = 3. A
// zero divisor in a row stops the build, as the check runs at compile time.
constexpr int ceilDiv(int a, int b) { return (a + b - 1) / b; }
constexpr bool pagesAndBanksFollowTheRules() {
  for (const processor_description_t &r : kRows) {
    if (r.pages != ceilDiv(r.program_locations, r.locations_per_page)) return false;
    if (r.banks != ceilDiv(r.data_locations, r.locations_per_bank)) return false;
  }
  return true;
}
static_assert(pagesAndBanksFollowTheRules(), "pages/banks must be the rounded-up quotients");

// How a family splits a data address into bank and offset.
struct family_rule_t {
  unsigned shift;
  unsigned mask;
};

// The mask covers exactly the bits that the shift drops, so bank and offset together rebuild the
// address. For Pevrin, 0x1A5 is bank 3, offset 0x25.
family_rule_t familyRule(int inst_set) {
  switch (inst_set) {
    case INSTSET_PEVRIN: return {7, 0x7f};
    case INSTSET_QUORIN: return {8, 0xff};
    case INSTSET_OSTREL: return {5, 0x1f};
    case INSTSET_RASTEL: return {8, 0xff};
  }
  // A negated string literal is false, so this assertion fails whenever it is reached and shows
  // the text.
  VRC_ASSERT(!"unknown instruction-set code");
  return {0, 0};
}

// Processor numbers start at 1 and rows at 0. The accessors that take a number go through here, so
// this is their range check.
const processor_description_t &row(int n) {
  VRC_ASSERT(n >= 1 && n <= NUMBER_OF_PROCESSORS);
  return kRows[n - 1];
}

int asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool equalsIgnoringAsciiCase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    if (asciiLower(static_cast<unsigned char>(*a)) != asciiLower(static_cast<unsigned char>(*b)))
      return false;
    // Both strings end here, because the characters have just compared equal; a mere prefix fails
    // the test above.
    if (*a == '\0') return true;
  }
}

// Only the low 16 bits of the id count, so 0x12345 finds device 0x2345. If rows share an id, the
// lowest processor number wins.
const processor_description_t *rowWithId(unsigned id) {
  const unsigned low = id & 0xffffu;
  for (const processor_description_t &r : kRows)
    if (r.device_id == low) return &r;
  return nullptr;
}

}  // namespace

int getInstSet(int n) { return row(n).inst_set; }
const char *getDvsProcName(int n) { return row(n).name; }
unsigned getDvsProcType(int n) { return row(n).device_id; }
int getRomWidth(int n) { return row(n).rom_width; }
int getRamWidth(int n) { return row(n).ram_width; }
int getNumberOfPages(int n) { return row(n).pages; }
int getProgramLocations(int n) { return row(n).program_locations; }
int getLocationsPerPage(int n) { return row(n).locations_per_page; }
int getNumberOfBanks(int n) { return row(n).banks; }
int getDataLocations(int n) { return row(n).data_locations; }
int getLocationsPerBank(int n) { return row(n).locations_per_bank; }
int getMaxROMAddr(int n) { return row(n).max_rom_addr; }
int getMaxRAMAddr(int n) { return row(n).max_ram_addr; }
int supports_extended_mode(int n) { return row(n).extended_mode; }

uint16_t getDataBankNumber(int n, unsigned address) {
  return static_cast<uint16_t>(address >> familyRule(row(n).inst_set).shift);
}

unsigned getDataBankOffset(int n, unsigned address) {
  return address & familyRule(row(n).inst_set).mask;
}

unsigned isGpr(int n, unsigned address) {
  const processor_description_t &r = row(n);
  if (r.inst_set == INSTSET_RASTEL) return 1;
  const unsigned offset = address & familyRule(r.inst_set).mask;
  // The comparison must be signed: as unsigned, a threshold of -1 would exceed every offset and
  // the answer would be 0 instead of 1. With a threshold of 0x1F, offset 0x1F gives 0 and 0x20
  // gives 1.
  return static_cast<int>(offset) > r.gpr_threshold ? 1 : 0;
}

int convertDvsProcName(const char *name, int *number) {
  // A null or unknown name returns 0 and leaves *number untouched.
  if (name == nullptr) return 0;
  for (const processor_description_t &r : kRows) {
    if (equalsIgnoringAsciiCase(name, r.name)) {
      *number = r.number;
      return 1;
    }
  }
  return 0;
}

int convertDvsProcType(unsigned id) {
  const processor_description_t *r = rowWithId(id);
  // An unknown id is an error here; isDvsProcTypeSupported asks the same question without failing.
  VRC_ASSERT(r != nullptr);
  return r->number;
}

int isDvsProcTypeSupported(unsigned id) { return rowWithId(id) != nullptr ? 1 : 0; }
