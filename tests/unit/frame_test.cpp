// Function frames and interrupt context around hand-built bodies.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codegen/genvzk.h"
#include "codegen/genvzktmp.h"
#include "codegen/inst.h"
#include "codegen/olayer.h"
#include "gen_util.h"
#include "object/coffutil.h"
#include "support/list.h"
#include "support/mode.h"
#include "target/kqinst.h"
#include "translate/trnvzk.h"

namespace {

using namespace gen_test;

// GTEST_SKIP returns from the enclosing function, so these macros have to stand directly in the
// test body; in a helper they would leave the test running.
#define EXTENDED_FRAMES_ONLY() \
  if (VRC_NONEXTENDED) GTEST_SKIP() << "the extended frame"
#define NONEXTENDED_FRAMES_ONLY() \
  if (!VRC_NONEXTENDED) GTEST_SKIP() << "the non-extended frame"

// Feeds hand-made function symbols and instruction lists straight to ovzkProcessFunction, so the
// listing shows just what the frame code adds around a known body.
class Frames : public CodegenTest {
 protected:
  // A fixture member because the tag keeps its address: a local in returning() would be gone by
  // the time the frame code asks for the size.
  tag_type_t big{};  // a 5-byte struct
  tag_t *big_tag = nullptr;

  // A function returning `ret` (owned by the symbol).
  sym_t *function(const char *name, type_t *ret) {
    // The function type carries the result type in next, which is where the size of the result
    // comes from.
    type_t *f = type_create();
    f->type = FUNCTION_TYPE;
    f->location = ROM_LOC;
    f->range = NEAR_RANGE;
    f->is_prototyped = 1;
    f->next = ret;
    return sym_create_symbol(name, f, EXTERNAL_LINKAGE, 0);
  }

  // Makes a result type for the sizes in the tables: 5 is the struct, 4 a basic type, 0 void, and
  // any other number falls back to int. The shared void and int types are copied because the
  // symbol owns what it is given.
  type_t *returning(long size) {
    if (size == 5) {
      big_tag = sym_declare_tag("big", STRUCT_TAG);
      big.type = STRUCT_TAG;
      big.size = 5;
      big_tag->type = &big;
      type_t *t = type_create();
      t->type = SUE_TYPE;
      t->data.sue.tag = big_tag;
      return t;
    }
    if (size == 4) return basic(BT_INT, true, false, true);
    return type_copy(size == 0 ? void_type : int_type);
  }

  // One instruction record charged to line 15.
  static ocode_t *body(std::vector<inst_t *> ins) {
    // Starting from null lets the first append create the head; an empty vector therefore yields a
    // null list.
    ocode_t *head = nullptr;
    for (inst_t *i : ins) head = objAppend(head, objInst(i, 15, kFile));
    return head;
  }
};

// Pieces of the non-extended frame and context code.
namespace nx {
// MOVF with destination 1 writes the byte back to where it was read, so these only move FSR1 by
// one. W survives, but the Z and N flags do not.
const std::string nop = "nop\n", inc = "movf POSTINC1, 1, 0\n", dec = "movf POSTDEC1, 1, 0\n";
// With the stack in one bank the high bytes of FSR1 and FSR2 already agree, so saving and copying
// the low byte is enough. Afterwards FSR2 points just above the saved byte, at the first local.
const std::string save1 = "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n";
const std::string save2 =
    "movff FSR2L\nword2 POSTINC1\nmovff FSR2L + 1\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n"
    "movff FSR1L + 1\nword2 FSR2L + 1\n";
// One copy drops any number of locals but sets only the low byte, so back2 first has to bring FSR1
// into the bank of FSR2. With FSR2 at 0x1FE and FSR1 at 0x203 the subtraction borrows: CLRF gives
// 0x200, the step down 0x1FF, and this copy 0x1FE. Without a borrow BC 2 skips just the CLRF, and
// the step down stays inside the bank.
const std::string back1 = "movff FSR2L\nword2 FSR1L\n";
// Over several banks FSR1 never passes above the old top nor below the new one; W waits in the
// first local.
const std::string back2 =
    "movwf INDF2, 0\nmovf FSR2L, 0, 0\nsubwf FSR1L, 0, 0\nOC_BC 2\nclrf FSR1L, 0\nmovf POSTDEC1, 1, 0\n" + back1 +
    "movf INDF2, 0, 0\n";
// Expects the locals to be gone, with FSR1 one above the saved byte. Reading through INDF1 leaves
// FSR1 on that byte, which is where it stood before the prologue.
const std::string rest1 = dec + "movff INDF1\nword2 FSR2L\n";
// The high byte was pushed last, so it comes back first; POSTDEC1 then steps to the low byte, and
// INDF1 reads that without moving any further.
const std::string rest2 = dec + "movff POSTDEC1\nword2 FSR2L + 1\nmovff INDF1\nword2 FSR2L\n";
const std::string ret = "return 0\n";
// Adds to the low byte and drops the carry, which is right only while the stack stays in one bank.
std::string add(int n) { return "movlw " + std::to_string(n) + "\naddwf FSR1L, 1, 0\n"; }
// Reserves n bytes when the sum may cross a bank. The branch count starts at the branch record
// itself, so BNC 3 lands on the final MOVWF. With FSR1 at 0x1FC and n = 6, W becomes 2 with carry
// set; SETF gives 0x1FF, the step up 0x200, and MOVWF 0x202. FSR1 thus only moves upwards, and W
// keeps the sum throughout.
std::string carry(int n) {
  return "movlw " + std::to_string(n) + "\naddwf FSR1L, 0, 0\nOC_BNC 3\nsetf FSR1L, 0\nmovf POSTINC1, 1, 0\nmovwf FSR1L, 0\n";
}
std::string times(int n, const std::string &s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
}  // namespace nx

// ---- Ordinary functions ------------------------------------------------------------------------

// The non-extended frame: locals from FSR2 up, parameters below the saved frame pointer, and
// each threshold of the reservation and of the release in both stack modes.
TEST_F(Frames, PrologueAndEpilogueBySizes) {
  using namespace nx;
  // L and P are the bytes of locals and parameters, R the size of the result, and wide the value
  // for stack_multi_bank_flag.
  struct Row {
    int L, P;
    long R;
    int wide;
    std::string expected;
  };
  // FSR2 is lowered by P plus the saved bytes, so it points at the lowest parameter: 3 + 1 = 4 in
  // the third row, 62 + 2 = 64 in the last. ADDFSR and SUBFSR take at most 63, hence 130 as 63 +
  // 63 + 4. The release takes off L + 1 in both stack modes, since POSTDEC1 makes the second step
  // of a wide frame. A result of 5 bytes forces a frame, one of 4 does not.
  const std::vector<Row> extended_rows = {
      {0, 0, 4, 0, "nop\nreturn 0\n"},
      {0, 0, 5, 0,
       "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 1\n"
       "nop\nsubfsr 1, 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"},
      {2, 3, 0, 0,
       "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 4\naddfsr 1, 2\n"
       "nop\nsubfsr 1, 3\nmovff INDF1\nword2 FSR2L\nreturn 0\n"},
      {130, 0, 0, 0,
       "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 1\naddfsr 1, 63\naddfsr 1, 63\naddfsr 1, 4\n"
       "nop\nsubfsr 1, 63\nsubfsr 1, 63\nsubfsr 1, 5\nmovff INDF1\nword2 FSR2L\nreturn 0\n"},
      {63, 62, 2, 0,
       "movff FSR2L\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\nsubfsr 2, 63\naddfsr 1, 63\n"
       "nop\nsubfsr 1, 63\nsubfsr 1, 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"},
      {0, 0, 5, 1,
       "movff FSR2L\nword2 POSTINC1\nmovff FSR2L + 1\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n"
       "movff FSR1L + 1\nword2 FSR2L + 1\nsubfsr 2, 2\n"
       "nop\nsubfsr 1, 1\nmovff POSTDEC1\nword2 FSR2L + 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"},
      {3, 62, 0, 1,
       "movff FSR2L\nword2 POSTINC1\nmovff FSR2L + 1\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n"
       "movff FSR1L + 1\nword2 FSR2L + 1\nsubfsr 2, 63\nsubfsr 2, 1\naddfsr 1, 3\n"
       "nop\nsubfsr 1, 4\nmovff POSTDEC1\nword2 FSR2L + 1\nmovff INDF1\nword2 FSR2L\nreturn 0\n"},
  };
  // The rows sit on both sides of each switch. In one bank a single local is stepped over, and
  // from two on an addition reserves and a copy of FSR2L releases. Over several banks the steps up
  // last to 5 locals, with the carry form from 6, while the steps down last to 3, with back2 from
  // 4. Parameters alone still need the saved frame pointer, though FSR1 does not move for them.
  const std::vector<Row> nonextended_rows = {
      {0, 0, 5, 0, nop + ret},  // the size of the result needs no frame
      {0, 3, 0, 0, save1 + nop + rest1 + ret},
      {1, 0, 0, 0, save1 + inc + nop + dec + rest1 + ret},
      {2, 2, 0, 0, save1 + add(2) + nop + back1 + rest1 + ret},
      {120, 120, 4, 0, save1 + add(120) + nop + back1 + rest1 + ret},
      {0, 0, 0, 1, nop + ret},
      {0, 2, 0, 1, save2 + nop + rest2 + ret},
      {3, 0, 0, 1, save2 + times(3, inc) + nop + times(3, dec) + rest2 + ret},
      {4, 1, 0, 1, save2 + times(4, inc) + nop + back2 + rest2 + ret},
      {5, 0, 0, 1, save2 + times(5, inc) + nop + back2 + rest2 + ret},
      {6, 0, 0, 1, save2 + carry(6) + nop + back2 + rest2 + ret},
  };
  for (const Row &r : vrc_extended_mode ? extended_rows : nonextended_rows) {
    SCOPED_TRACE(testing::Message() << "L " << r.L << " P " << r.P << " R " << r.R << " wide " << r.wide);
    // Has to be set before the call, because the frame code picks the one-byte or two-byte save by
    // it.
    stack_multi_bank_flag = r.wide;
    sym_t *f = function("f", returning(r.R));
    ocode_t *list = ovzkProcessFunction(body({ivzk_NOP()}), r.L, r.P, f, 10, "head.c", 20, "end.c");
    EXPECT_EQ(listing(list), r.expected);
    free_list(list);
  }
}

TEST_F(Frames, PrologueAndEpilogueAreChargedToTheHeadAndTheEnd) {
  // One local and no parameters give a prologue and an epilogue that both have several records to
  // charge.
  ocode_t *list = ovzkProcessFunction(body({ivzk_NOP()}), 1, 0, function("f", returning(0)), 10, "head.c", 20,
                                      "end.c");
  std::string lines;
  // Each record adds its line and file as one word, so the string pins the count of records as
  // well as their positions.
  for (const ocode_t *oc : records(list)) lines += std::to_string(oc->line) + oc->file + " ";
  // Both words of a MOVFF are records. The extended prologue has 4 for the save plus SUBFSR and
  // ADDFSR, 6 in all; the other has 4 plus one step, which makes 5.
  EXPECT_EQ(lines, vrc_extended_mode ? "10head.c 10head.c 10head.c 10head.c 10head.c 10head.c 15t.c "
                                       "20end.c 20end.c 20end.c 20end.c "
                                     : "10head.c 10head.c 10head.c 10head.c 10head.c 15t.c "
                                       "20end.c 20end.c 20end.c 20end.c 20end.c ");
  free_list(list);
}

// ---- Interrupt functions -----------------------------------------------------------------------

class Interrupts : public Frames {
 protected:
  // The function symbol points at info, and info at the first of items, so both must live as long
  // as the symbol is in use. Another call of isr() refills them, which leaves only its latest
  // result usable.
  interrupt_info_t info{};
  std::vector<save_item_t> items;

  // Builds an interrupt function whose save list keeps the order of the pairs given; the restore
  // code walks it backwards.
  sym_t *isr(int fast, std::vector<std::pair<sym_t *, long>> saves = {}) {
    // Sized in full before linking, because prev and next point into the vector and a later growth
    // would leave them dangling.
    items.assign(saves.size(), save_item_t{});
    for (size_t i = 0; i < saves.size(); ++i) {
      save_item_t &it = items[i];
      it.sym = saves[i].first;
      // A leading dot in the name marks a section. Its size is passed as 0 by the tests, since the
      // byte count comes from relocations.
      it.kind = saves[i].first->name[0] == '.' ? SAVE_SECTION : SAVE_VARIABLE;
      it.size = saves[i].second;
      it.prev = i > 0 ? &items[i - 1] : nullptr;
      it.next = i + 1 < saves.size() ? &items[i + 1] : nullptr;
    }
    sym_t *f = function("isr", returning(0));
    info.function = f;
    info.fast = fast;
    // No items means a null list; taking the address of element 0 of an empty vector would be
    // undefined.
    info.save_list = items.empty() ? nullptr : &items[0];
    f->data.var.interrupt = &info;
    return f;
  }
};

// PREINC1 steps before it writes, so a byte the interrupted code has parked at FSR1 survives. The
// high byte of FSR2 is set from FSR1 because one-bank frames only ever load the low byte. W,
// STATUS and BSR need no code here, as RETFIE 1 brings them back from the shadow registers.
TEST_F(Interrupts, HighPriorityWithoutFrameOrPointerUse) {
  ocode_t *list = ovzkProcessFunction(body({ivzk_NOP()}), 0, 0, isr(1), 10, kFile, 20, kFile);
  EXPECT_EQ(listing(list),
            "movff FSR2L + 1\nword2 PREINC1\nmovff FSR1L + 1\nword2 FSR2L + 1\nmovf POSTINC1, 1, 0\n"
            "nop\n"
            "movf POSTDEC1, 1, 0\nmovff POSTDEC1\nword2 FSR2L + 1\nretfie 1\n");
  free_list(list);
}

// A callee may change FSR0 and FSR2, so a call forces both to be kept. STATUS is pushed first and
// popped last, because the MOVF that reloads W changes flags while MOVFF does not. The high byte
// of FSR2 is on the stack twice, first the interrupted value and later the one set for this
// handler, hence the two restores.
TEST_F(Interrupts, LowPriorityThatCallsSavesTheWholeContext) {
  EXTENDED_FRAMES_ONLY();
  // CALL takes two words, so its second record has to follow it in the body.
  ocode_t *list = ovzkProcessFunction(body({ivzk_CALL(pow2x16sym, 0, 0), ivzk_CALL2(pow2x16sym, 0)}), 0, 0,
                                      isr(0), 10, kFile, 20, kFile);
  const std::string callee = pow2x16sym->name;
  EXPECT_EQ(listing(list),
            "movff STATUS\nword2 PREINC1\nmovff BSR\nword2 PREINC1\nmovwf PREINC1, 0\n"
            "movff FSR2L + 1\nword2 PREINC1\nmovff FSR1L + 1\nword2 FSR2L + 1\n"
            "movff FSR0L\nword2 PREINC1\nmovff FSR0L + 1\nword2 PREINC1\n"
            "movff FSR2L\nword2 PREINC1\nmovff FSR2L + 1\nword2 PREINC1\n"
            "movf POSTINC1, 1, 0\n"
            "call " + callee + ", 0\nword2 " + callee + "\n"
            "movf POSTDEC1, 1, 0\n"
            "movff POSTDEC1\nword2 FSR2L + 1\nmovff POSTDEC1\nword2 FSR2L\n"
            "movff POSTDEC1\nword2 FSR0L + 1\nmovff POSTDEC1\nword2 FSR0L\n"
            "movff POSTDEC1\nword2 FSR2L + 1\n"
            "movf POSTDEC1, 0, 0\nmovff POSTDEC1\nword2 BSR\nmovff POSTDEC1\nword2 STATUS\n"
            "retfie 0\n");
  free_list(list);
}

TEST_F(Interrupts, LocalsOnTheMultiBankStack) {
  EXTENDED_FRAMES_ONLY();
  // With several banks the frame sets both bytes of FSR2 itself, so the separate save of its high
  // byte disappears. The step of FSR1 stays, as it passes over the byte the interrupted code may
  // have at FSR1.
  stack_multi_bank_flag = 1;
  // The frame saves FSR2 itself, so changing it inside needs no save of its own.
  ocode_t *list = ovzkProcessFunction(body({ivzk_ADDFSR(2, 1)}), 3, 0, isr(1), 10, kFile, 20, kFile);
  EXPECT_EQ(listing(list),
            "movf POSTINC1, 1, 0\n"
            "movff FSR2L\nword2 POSTINC1\nmovff FSR2L + 1\nword2 POSTINC1\nmovff FSR1L\nword2 FSR2L\n"
            "movff FSR1L + 1\nword2 FSR2L + 1\nsubfsr 2, 2\naddfsr 1, 3\n"
            "addfsr 2, 1\n"
            "subfsr 1, 4\nmovff POSTDEC1\nword2 FSR2L + 1\nmovff INDF1\nword2 FSR2L\n"
            "movf POSTDEC1, 1, 0\nretfie 1\n");
  free_list(list);
}

// Whether the context save keeps FSR0 and FSR2, by what the body does.
TEST_F(Interrupts, PointerChangesFoundInTheBody) {
  sym_t *x = variable("x");
  // Operands are the file address and then d, followed by a 0 for the access bit. MOVWF has no
  // destination bit, so for it the last argument is the access bit and the third operand stays
  // unset.
  auto lit = [](int opcode, int file, int d) {  // as in-line assembly writes a register by address
    inst_t *i = inst_create();
    i->opcode = opcode;
    i->inline_asm = 1;
    i->operand[0].type = LITERAL_OP;
    i->operand[0].data.literal = file;
    i->operand[1].type = LITERAL_OP;
    i->operand[1].data.literal = d;
    if (opcode != INST_MOVWF) {
      i->operand[2].type = LITERAL_OP;
      i->operand[2].data.literal = 0;
    }
    return i;
  };
  // ins is a function so that the records are made only when their row runs; L decides whether
  // there is a frame, and the two flags say which pointers the context save must keep.
  struct Row {
    const char *what;
    std::function<std::vector<inst_t *>()> ins;
    int L;
    bool fsr0, fsr2;
  };
  // Writing a byte of FSR0 or FSR2 counts as a change, and so does any access through POSTINC0,
  // POSTDEC0 or PREINC0, even a read, since it moves the pointer. An operation on FSR0L with its
  // result in W does not count. CALLW counts for both pointers, as the callee may change either.
  const Row rows[] = {
      {"reads only", [&] { return std::vector<inst_t *>{ivzk_opWF(INST_MOVF, FSR0Lsym, 0, DEST_W)}; }, 0, false, false},
      {"changed, then read", [&] {
         // The read that follows must not cancel the change already found.
         return std::vector<inst_t *>{ivzk_opWF(INST_ADDWF, FSR0Lsym, 0, DEST_F), ivzk_opWF(INST_MOVF, FSR0Lsym, 0, DEST_W)};
       }, 0, true, false},
      {"high byte by the low byte's name", [&] { return std::vector<inst_t *>{ivzk_opWF(INST_INCF, FSR0Lsym, 1, DEST_F)}; }, 0, true, false},
      {"step through FSR0 into W", [&] { return std::vector<inst_t *>{ivzk_opWF(INST_MOVF, POSTINC0sym, 0, DEST_W)}; }, 0, true, false},
      {"INCFSZ of FSR0L", [&] { return std::vector<inst_t *>{ivzk_opWF(INST_INCFSZ, FSR0Lsym, 0, DEST_F)}; }, 0, true, false},
      {"INCFSZ of FSR0L into W", [&] { return std::vector<inst_t *>{ivzk_opWF(INST_INCFSZ, FSR0Lsym, 0, DEST_W)}; }, 0, false, false},
      {"MULWF through POSTDEC0", [&] { return std::vector<inst_t *>{ivzk_MULWF(POSTDEC0sym, 0)}; }, 0, true, false},
      {"read-only test through PREINC0", [&] { return std::vector<inst_t *>{ivzk_BTFSC(PREINC0sym, 0, 1)}; }, 0, true, false},
      {"read-only test of FSR0L", [&] { return std::vector<inst_t *>{ivzk_BTFSC(FSR0Lsym, 0, 1)}; }, 0, false, false},
      {"bit set in FSR0H", [&] { return std::vector<inst_t *>{ivzk_BSF(FSR0Hsym, 0, 3)}; }, 0, true, false},
      {"in-line MOVWF to 0xFEE", [&] { return std::vector<inst_t *>{lit(INST_MOVWF, 0xFEE, 0)}; }, 0, true, false},
      {"in-line INCF 0xFDA into W", [&] { return std::vector<inst_t *>{lit(INST_INCF, 0xFDA, 0)}; }, 0, false, false},
      {"in-line INCF 0xFDA", [&] { return std::vector<inst_t *>{lit(INST_INCF, 0xFDA, 1)}; }, 0, false, true},
      // Without indexed addressing the same word is a plain access-RAM address.
      {"frame slot", [&] { return std::vector<inst_t *>{vrc_extended_mode ? ivzk_MOVWF_idx(0x5E) : lit(INST_MOVWF, 0x5E, 0)}; }, 0, false, false},
      {"MOVFF from POSTDEC0", [&] { return std::vector<inst_t *>{ivzk_MOVFF(POSTDEC0sym, 0), ivzk_MOVFF2(nullptr, 0, x, 0)}; }, 0, true, false},
      {"MOVFF into FSR2H", [&] { return std::vector<inst_t *>{ivzk_MOVFF(x, 0), ivzk_MOVFF2(nullptr, 0, FSR2Hsym, 0)}; }, 0, false, true},
      {"MOVFF between data", [&] { return std::vector<inst_t *>{ivzk_MOVFF(x, 0), ivzk_MOVFF2(nullptr, 0, x, 1)}; }, 0, false, false},
      {"MOVSF into FSR0L", [&] { return std::vector<inst_t *>{ivzk_MOVSF(2), ivzk_MOVSF2(2, FSR0Lsym, 0)}; }, 0, true, false},
      {"LFSR 1", [&] { return std::vector<inst_t *>{ivzk_LFSR(x, 0, 1), ivzk_LFSR2(x, 0)}; }, 0, false, false},
      {"LFSR 0", [&] { return std::vector<inst_t *>{ivzk_LFSR(x, 0, 0), ivzk_LFSR2(x, 0)}; }, 0, true, false},
      {"SUBFSR 2", [&] { return std::vector<inst_t *>{ivzk_SUBFSR(2, 1)}; }, 0, false, true},
      {"SUBFSR 2 with a frame", [&] { return std::vector<inst_t *>{ivzk_SUBFSR(2, 1)}; }, 1, false, false},
      {"PUSHL", [&] { return std::vector<inst_t *>{ivzk_PUSHL(5)}; }, 0, false, true},
      {"CALLW", [&] { return std::vector<inst_t *>{ivzk_CALLW()}; }, 0, true, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ocode_t *list = ovzkProcessFunction(body(r.ins()), r.L, 0, isr(1), 10, kFile, 20, kFile);
    const std::string text = listing(list);
    // The newline after FSR0L belongs to the pattern: it keeps a save of the high byte alone from
    // matching. Frame saves go through POSTINC1, so they cannot match either.
    EXPECT_EQ(text.find("movff FSR0L\nword2 PREINC1\n") != std::string::npos, r.fsr0);
    // The non-extended handler leaves FSR2 to the frame code.
    EXPECT_EQ(text.find("movff FSR2L\nword2 PREINC1\n") != std::string::npos, r.fsr2 && vrc_extended_mode);
    free_list(list);
  }

  // The scan stops where the next function begins.
  sym_t *g = function("g", returning(0));
  // CALLW would force FSR0 to be kept if the scan ran past the start of g.
  ocode_t *b = objAppend(body({ivzk_NOP()}), objBeginFunct(g, 30, kFile));
  b = objAppend(b, body({ivzk_CALLW()}));
  ocode_t *list = ovzkProcessFunction(b, 0, 0, isr(1), 10, kFile, 20, kFile);
  EXPECT_EQ(listing(list).find("movff FSR0L\nword2 PREINC1\n"), std::string::npos);
  free_list(list);
}

// The copy loops of a saved section, run on a model of the few instructions they use: each
// copies exactly the section's size, a 16-bit count.
struct loop_run_t {
  // copies counts the MOVFFs executed; exit is the first record reached outside the loop and stays
  // null when the run fails.
  long copies = 0;
  const ocode_t *exit = nullptr;
};

// Runs the loop from its DECF of W with a given section size. W and the high counter byte get the
// values that the MOVLWs before the loop would load at link time. For size 256, W = 0 borrows and
// the high byte goes from 1 to 0, so the copy runs; after 256 copies both bytes borrow and the
// loop ends.
loop_run_t run_copy_loop(const ocode_t *loop, unsigned size) {
  loop_run_t run;
  std::map<std::pair<const sym_t *, int>, unsigned> mem;
  // Skips the DECF of W and the BC to reach the DECF of the high byte, whose operand names the
  // temporary.
  const ocode_t *counter = loop->next->next;  // decf __tmp_n, 1, 1
  const inst_operand_t &high = counter->data.inst.ins->operand[0];
  mem[{high.data.symbol.sym, high.offset}] = (size >> 8) & 0xFF;
  unsigned w = size & 0xFF;
  bool carry = false;
  std::set<const ocode_t *> body;  // DECF W .. BRA
  // The seven records are DECF, BC, DECF, BNC, the two words of MOVFF, and BRA; reaching any other
  // record is the exit.
  for (const ocode_t *oc = loop; body.size() < 7; oc = oc->next) body.insert(oc);
  const ocode_t *oc = loop;
  // The largest size, 0xFFFF, takes about 263,000 steps at four per copy plus the borrows, so the
  // limit only stops a loop that does not end.
  for (long steps = 0; steps < 1000000; ++steps) {
    if (body.count(oc) == 0) {
      run.exit = oc;
      return run;
    }
    if (oc->type == OC_INST && oc->data.inst.ins->opcode == INST_DECF) {
      const inst_operand_t &f = oc->data.inst.ins->operand[0];
      // A reference, so the decrement below lands in W or in the modelled memory, whichever the
      // operand names.
      unsigned &v = f.data.symbol.sym == WREGsym ? w : mem[{f.data.symbol.sym, f.offset}];
      // DECF leaves carry clear only when it starts from 0, and this must be read before v wraps
      // to 0xFF.
      carry = v != 0;  // no borrow
      v = (v - 1) & 0xFF;
      oc = oc->next;
    } else if (oc->type == OC_BC || oc->type == OC_BNC || oc->type == OC_BRANCH) {
      // BC is taken with carry set and BNC with it clear, so one comparison covers both.
      const bool taken = oc->type == OC_BRANCH || (oc->type == OC_BC) == carry;
      oc = taken ? ocode_literal_target(const_cast<ocode_t *>(oc), oc->data.branch.data.literal) : oc->next;
    } else if (oc->type == OC_INST && oc->data.inst.ins->opcode == INST_MOVFF) {
      ++run.copies;
      // Passes over the second word of the MOVFF, which is a record but no instruction of its own.
      oc = oc->next->next;
    } else {
      ADD_FAILURE() << "not a loop instruction";
      return run;
    }
  }
  ADD_FAILURE() << "the loop does not end";
  return run;
}

TEST_F(Interrupts, SaveListOfVariablesAndASection) {
  lfsr_valid = 1;
  sym_t *x = variable("x", 2);
  sym_t *y = variable("y");
  sym_t *scn = section_symbol(".isr_save");
  // Opens the temporaries from which the loops take their counter byte; tmp_exit_int below closes
  // them.
  tmp_enter_int();
  sym_t *isr_sym = isr(1, {{x, 2}, {scn, 0}, {y, 1}});
  ocode_t *list = ovzkProcessFunction(body({ivzk_NOP()}), 0, 0, isr_sym, 10, kFile, 20, kFile);
  // The section name is printed in place of its size bytes, so this text cannot tell the high byte
  // from the low one; the relocation checks further down do that.
  const std::string loop_save = tmp_access(
      "movlb high( __tmp_0 )\nmovlw .isr_save\nmovwf __tmp_0, 1\nmovlw .isr_save\n"
      "decf WREG, 0, 0\nOC_BC 3\ndecf __tmp_0, 1, 1\nOC_BNC 4\nmovff POSTINC0\nword2 PREINC1\nOC_BRANCH -6\n");
  const std::string loop_restore = tmp_access(
      "movlb high( __tmp_0 )\nmovlw .isr_save\nmovwf __tmp_0, 1\nmovlw .isr_save\n"
      "decf WREG, 0, 0\nOC_BC 3\ndecf __tmp_0, 1, 1\nOC_BNC 4\nmovff POSTDEC1\nword2 POSTDEC0\nOC_BRANCH -6\n");
  // FSR0 is kept although the body is a NOP, because the section copy steps through it; its save
  // comes before the loop and its restore after. The items come back in reverse order, y, section,
  // x, with the bytes of x reversed too.
  EXPECT_EQ(listing(list),
            std::string("movff FSR2L + 1\nword2 PREINC1\nmovff FSR1L + 1\nword2 FSR2L + 1\n"
                        "movff FSR0L\nword2 PREINC1\nmovff FSR0L + 1\nword2 PREINC1\n"
                        "movff x\nword2 PREINC1\nmovff x + 1\nword2 PREINC1\n"
                        "lfsr 0, .isr_save\nword2 .isr_save\n") +
                loop_save +
                "movff y\nword2 PREINC1\n"
                "movf POSTINC1, 1, 0\n"
                "nop\n"
                "movf POSTDEC1, 1, 0\n"
                "movff POSTDEC1\nword2 y\n"
                "lfsr 0, .isr_save\nword2 .isr_save\n" +
                loop_restore +
                "movff POSTDEC1\nword2 x + 1\nmovff POSTDEC1\nword2 x\n"
                "movff POSTDEC1\nword2 FSR0L + 1\nmovff POSTDEC1\nword2 FSR0L\n"
                "movff POSTDEC1\nword2 FSR2L + 1\n"
                "retfie 1\n");

  // The counter comes from the size's high and low bytes; the restore loop starts at the end.
  const auto r = records(list);
  std::vector<const ocode_t *> loops;
  for (size_t i = 0; i < r.size(); ++i) {
    const inst_t *ins = r[i]->type == OC_INST ? r[i]->data.inst.ins : nullptr;
    // A DECF of WREG occurs only at the head of a copy loop, so it marks the two loops. Counting
    // back from it, one record is the MOVLW of the low byte and three is that of the high byte.
    if (ins != nullptr && ins->opcode == INST_DECF && ins->operand[0].data.symbol.sym == WREGsym) {
      loops.push_back(r[i]);
      EXPECT_EQ(r[i - 3]->data.inst.ins->operand[0].reloc_type, REL_SCNSIZE_HIGH);
      EXPECT_EQ(r[i - 1]->data.inst.ins->operand[0].reloc_type, REL_SCNSIZE_LOW);
    }
    if (ins != nullptr && ins->opcode == INST_LFSR) {
      // Until the first loop is found the LFSR belongs to the save and takes the start of the
      // section; the later one takes its end, because the restore walks down with POSTDEC0.
      EXPECT_EQ(ins->operand[1].reloc_type, loops.empty() ? REL_LFSR1 : REL_SCNEND_LFSR1);
    }
  }
  ASSERT_EQ(loops.size(), 2u);
  for (const ocode_t *loop : loops) {
    // Covers no copy at all, both sides of the borrow between the bytes, a count using both, and
    // the largest 16-bit count.
    for (unsigned size : {0u, 1u, 255u, 256u, 300u, 0xFFFFu}) {
      SCOPED_TRACE(size);
      const loop_run_t run = run_copy_loop(loop, size);
      EXPECT_EQ(run.copies, static_cast<long>(size));
      // Seven records on from the DECF; leaving anywhere else would skip or repeat code after the
      // loop.
      EXPECT_EQ(run.exit, loop->next->next->next->next->next->next->next);  // the record after the BRA
    }
  }
  free_list(list);

  // The counter byte makes the interrupt's temporaries one byte long.
  tmp_exit_int("isr_tmp");
  sym_t *last_section = nullptr, *last_variable = nullptr;
  // Each match overwrites the one before, so the last section and the last variable in the list
  // remain, which must be the ones made for the temporaries.
  for (void *e = list_first(master_symbol_list); e; e = list_next(e)) {
    sym_t *s = *static_cast<sym_t **>(e);
    if (s->type == SECTION) last_section = s;
    if (s->type == VARIABLE) last_variable = s;
  }
  ASSERT_NE(last_section, nullptr);
  EXPECT_STREQ(last_section->name, "isr_tmp");
  ASSERT_NE(last_variable, nullptr);
  EXPECT_STREQ(last_variable->name, "__tmp_0");
  EXPECT_EQ(ll_sizeof_type(last_variable->data.var.type), 1);
}

TEST_F(Interrupts, ConsistencyFailures) {
  sym_t *x = variable("x");
  // EXPECT_DEATH runs its statement in a child process, so the symbols and lists here are
  // unchanged afterwards and can be used again.
  EXPECT_DEATH(ovzkProcessFunction(body({ivzk_NOP()}), 0, 0, nullptr, 1, kFile, 2, kFile), kDeath);
  // Limited to the extended mode because the other accepts an empty body, as a row of the next
  // test shows.
  if (vrc_extended_mode) { EXPECT_DEATH(ovzkProcessFunction(nullptr, 0, 0, isr(1), 1, kFile, 2, kFile), kDeath); }
  // A MOVFF without its second word hides where it writes, so the scan for pointer changes cannot
  // judge it.
  EXPECT_DEATH(ovzkProcessFunction(body({ivzk_MOVFF(x, 0)}), 0, 0, isr(1), 1, kFile, 2, kFile), kDeath);
  inst_t *symbolic_dest = ivzk_opWF(INST_ADDWF, x, 0, DEST_F);
  // Puts a symbol where the destination bit should be a literal, leaving the scan unable to tell W
  // from the file register.
  symbolic_dest->operand[1] = symbolic_dest->operand[0];
  EXPECT_DEATH(ovzkProcessFunction(body({symbolic_dest}), 0, 0, isr(1), 1, kFile, 2, kFile), kDeath);
  // The death happened in the child, so this process still owns the instruction.
  inst_free(symbolic_dest);
  sym_t *f = isr(1, {{x, 1}});
  // Neither of the two kinds isr() sets, so the save code has no way to copy the item.
  items[0].kind = 7;
  EXPECT_DEATH(ovzkProcessFunction(body({ivzk_NOP()}), 0, 0, f, 1, kFile, 2, kFile), kDeath);
  // A section's counter lives in the interrupt's temporaries, which must be open.
  f = isr(1, {{section_symbol(".s"), 0}});
  EXPECT_DEATH(ovzkProcessFunction(body({ivzk_NOP()}), 0, 0, f, 1, kFile, 2, kFile), kDeath);
}

// ---- Without extended instructions -------------------------------------------------------------


// Every variant of the context: priority, stack mode, FSR0 kept or not, save variables, locals.
TEST_F(Interrupts, NonExtendedContextVariants) {
  NONEXTENDED_FRAMES_ONLY();
  using namespace nx;
  sym_t *x = variable("x", 2);
  sym_t *g = function("g", returning(0));
  const std::string low_save = "movff STATUS\nword2 PREINC1\nmovff BSR\nword2 PREINC1\nmovwf PREINC1, 0\n";
  const std::string low_restore = "movf POSTDEC1, 0, 0\nmovff POSTDEC1\nword2 BSR\nmovff POSTDEC1\nword2 STATUS\n";
  const std::string fsr2h_save = "movff FSR2L + 1\nword2 PREINC1\nmovff FSR1L + 1\nword2 FSR2L + 1\n";
  const std::string fsr2h_restore = "movff POSTDEC1\nword2 FSR2L + 1\n";
  const std::string fsr0_save = "movff FSR0L\nword2 PREINC1\nmovff FSR0L + 1\nword2 PREINC1\n";
  const std::string fsr0_restore = "movff POSTDEC1\nword2 FSR0L + 1\nmovff POSTDEC1\nword2 FSR0L\n";
  const std::string x_save = "movff x\nword2 PREINC1\nmovff x + 1\nword2 PREINC1\n";
  const std::string x_restore = "movff POSTDEC1\nword2 x + 1\nmovff POSTDEC1\nword2 x\n";
  const std::string call = "call g, 0\nword2 g\n";
  // saves_x puts the two-byte x on the save list, calls makes the body a CALL, and empty passes a
  // null body and takes precedence over calls.
  struct Row {
    const char *what;
    int fast, wide, L;
    bool saves_x, calls, empty;
    std::string expected;
  };
  // The strings nest: context save, step over the byte at FSR1, frame, body, then all of it undone
  // in reverse. Low priority adds STATUS, BSR and W on the outside, a call adds FSR0, and the high
  // byte of FSR2 is saved only with one bank. FSR2 as a whole is absent from the context even with
  // a call.
  const Row rows[] = {
      {"high, one bank, nothing to keep", 1, 0, 0, false, false, false,
       fsr2h_save + inc + nop + dec + fsr2h_restore + "retfie 1\n"},
      {"high, one bank, empty body", 1, 0, 0, false, false, true, fsr2h_save + inc + dec + fsr2h_restore + "retfie 1\n"},
      {"high, one bank, a local", 1, 0, 1, false, false, false,
       fsr2h_save + inc + save1 + inc + nop + dec + rest1 + dec + fsr2h_restore + "retfie 1\n"},
      {"high, several banks, a call and a variable", 1, 1, 0, true, true, false,
       fsr0_save + x_save + inc + call + dec + x_restore + fsr0_restore + "retfie 1\n"},
      {"low, one bank, a call", 0, 0, 0, false, true, false,
       low_save + fsr2h_save + fsr0_save + inc + call + dec + fsr0_restore + fsr2h_restore + low_restore +
           "retfie 0\n"},
      {"low, several banks, a call, a variable and locals", 0, 1, 2, true, true, false,
       low_save + fsr0_save + x_save + inc + save2 + times(2, inc) + call + times(2, dec) + rest2 + dec + x_restore +
           fsr0_restore + low_restore + "retfie 0\n"},
      {"low, several banks, nothing to keep", 0, 1, 0, false, false, false,
       low_save + inc + nop + dec + low_restore + "retfie 0\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    stack_multi_bank_flag = r.wide;
    // Relinks the shared items and info for this row, so nothing of the row before stays on the
    // save list.
    sym_t *f = r.saves_x ? isr(r.fast, {{x, 2}}) : isr(r.fast);
    ocode_t *b = r.empty ? nullptr : r.calls ? body({ivzk_CALL(g, 0, 0), ivzk_CALL2(g, 0)}) : body({ivzk_NOP()});
    ocode_t *list = ovzkProcessFunction(b, r.L, 0, f, 10, kFile, 20, kFile);
    EXPECT_EQ(listing(list), r.expected);
    free_list(list);
  }
}


}  // namespace
