/*
 * Builds and edits doubly linked lists of output-code records, and translates a parsed in-line
 * assembly block into such a list. For each instruction item the mnemonic is looked up for the
 * current processor, its operands are checked and filled, and a record is appended, followed by a
 * second one when the instruction takes two words. An item that fails these checks posts an error
 * and is left out, while the items after it are still processed. The list functions relink the
 * records they are given, so a caller must go on with the returned head.
 */
#include "codegen/olayer.h"

#include "frontend/asm.h"
#include "object/coffutil.h"
#include "support/assert.h"
#include "support/cerror.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"

namespace {

// Indexed by the zero-based operand position, for the text of error 1250.
const char *const kPositionNames[3] = {"one", "two", "three"};

// Fills the operands of `ins` from the item; false (after error 1251) when their count does
// not fit the instruction type.
bool s_fill_operands(inst_t *ins, const hinst_t *item, int set) {
  const uint16_t type = static_cast<uint16_t>(ins->opcode);
  const asm_operand_t *op = item->operands;
  for (int i = 0; i < 3; ++i, op = op ? op->next : nullptr) {
    // A missing operand and a surplus one both end here, since presence must match what the type
    // expects at each position.
    if ((op != nullptr) != (hasOperand(type, set, i) != 0)) {
      post_error(1251, item->name);
      return false;
    }
    if (op == nullptr) continue;
    inst_operand_t &dst = ins->operand[i];
    if (op->sym == nullptr) {
      dst.type = LITERAL_OP;
      dst.data.literal = static_cast<int>(op->value);
      continue;
    }
    const uint16_t reloc = getOperandReloct(type, set, i);
    // MOVFF's destination: the second word carries the relocation.
    const bool second_word_relocates = i == 1 && hasWord2(type, set) && getWord2Arg(type, set) == 2 &&
                                       getWord2Reloct(type, set) != REL_NONE;
    // A symbol needs a relocation in at least one of the words. Without one, error 1250 is posted
    // and a literal 0 takes its place, so the function still returns true and the record is built.
    if (reloc == REL_NONE && !second_word_relocates) {
      post_error(1250, item->name, kPositionNames[i]);
      dst.type = LITERAL_OP;
      dst.data.literal = 0;
      continue;
    }
    dst.type = SYMBOL_OP;
    dst.data.symbol.sym = op->sym;
    dst.offset = static_cast<int>(op->value);
    dst.reloc_type = reloc;
  }
  if (op != nullptr) {  // a fourth operand
    post_error(1251, item->name);
    return false;
  }
  return true;
}

// The second word of a two-word instruction; a literal address is split between the words.
inst_t *s_second_word(inst_t *first, int set) {
  const uint16_t type = static_cast<uint16_t>(first->opcode);
  const int arg = getWord2Arg(type, set);
  VRC_ASSERT(arg >= 1 && arg <= 3);
  inst_t *second = inst_create();
  second->opcode = INST_WORD2;
  second->inline_asm = 1;
  second->operand[0] = first->operand[arg - 1];
  inst_operand_t &op = second->operand[0];
  if (op.type == SYMBOL_OP) {
    op.reloc_type = getWord2Reloct(type, set);
  } else if (op.type == LITERAL_OP) {
    const int value = op.data.literal;
    // Byte address 0x2468 leaves 0x1234 in the first word and 0x12 in the second.
    if (first->opcode == INST_CALL || first->opcode == INST_GOTO) {
      // The user writes a byte address; the words hold the word address.
      first->operand[0].data.literal = value >> 1;
      op.data.literal = value >> 9;
    } else if (first->opcode == INST_LFSR) {
      // The literal 0x3A5 is split into 3 here and 0xA5 in the second word.
      first->operand[1].data.literal = (value >> 8) & 0xF;
      op.data.literal = value & 0xFF;
    }
  }
  return second;
}

}  // namespace

ocode_t *objAppend(ocode_t *list, ocode_t *tail) {
  if (tail == nullptr) return list;
  if (list == nullptr) return tail;
  VRC_ASSERT(list != tail);
  // A tail already linked after a record would make a cycle or a shared record.
  VRC_ASSERT(tail->prev == nullptr || tail->prev->next != tail);
  ocode_t *last = ocode_last(list);
  VRC_ASSERT(last != tail);
  last->next = tail;
  tail->prev = last;
  ocode_joined(list, tail);
  return list;
}

ocode_t *objInsertLabel(ocode_t *next, ocode_t *spare) {
  VRC_ASSERT(next != nullptr);
  VRC_ASSERT(next->prev == nullptr || next->prev->next == next);
  VRC_ASSERT(next->next == nullptr || next->next->prev == next);
  ocode_t *label =
      spare != nullptr ? ocodeLabelIn(spare, next->line, next->file) : ocodeLabel(nullptr, next->line, next->file);
  // The label must take over next's old predecessor before next->prev is overwritten. If `next`
  // was the head, the label is the new head.
  label->prev = next->prev;
  label->next = next;
  if (next->prev != nullptr) next->prev->next = label;
  next->prev = label;
  return label;
}

void objFree(ocode_t *list) {
  while (list != nullptr) {
    // Read before the record is freed, as its link is gone afterwards.
    ocode_t *next = list->next;
    ocode_free(list);
    list = next;
  }
}

ocode_t *objInlineAssembly(hinst_t *items) {
  const int set = getInstSet(GetProcessor());
  ocode_t *list = nullptr;
  ocode_t *last = nullptr;  // of list: each record joins there, however long the block
  auto add = [&](ocode_t *record) {
    if (list == nullptr)
      list = record;
    else
      objAppend(last, record);
    last = record;
  };
  for (hinst_t *item = items; item != nullptr; item = item->next) {
    yylineno = static_cast<int>(item->line);
    if (item->type == LABEL_HINST) {
      add(objLabel(item->sym, item->line, item->file));
      continue;
    }
    VRC_ASSERT(item->type == INST_HINST);

    unsigned type = 0;
    if (!mnemonic2type(item->name, &type, set, vrc_extended_mode ? 1 : 0)) {
      post_error(1252, item->name, getDvsProcName(GetProcessor()));
      continue;
    }
    inst_t *ins = inst_create();
    ins->opcode = static_cast<int>(type);
    ins->inline_asm = 1;
    if (!s_fill_operands(ins, item, set)) {
      // No record holds the instruction yet, so it is released here.
      inst_free(ins);
      continue;
    }
    add(objInst(ins, item->line, item->file));
    if (hasWord2(static_cast<uint16_t>(type), set))
      add(objInst(s_second_word(ins, set), item->line, item->file));

    // FSR number 3 stands for the return-and-adjust forms.
    if (vrc_extended_mode && (type == INST_ADDFSR || type == INST_SUBFSR)) {
      VRC_ASSERT(ins->operand[0].type == LITERAL_OP);
      // Only the low two bits are compared. ADDFSR 3, 5 becomes ADDULNK 5: the literal moves to
      // the first position and the second is cleared.
      if ((ins->operand[0].data.literal & 3) == 3) {
        ins->opcode = type == INST_ADDFSR ? INST_ADDULNK : INST_SUBULNK;
        ins->operand[0] = ins->operand[1];
        ins->operand[1] = inst_operand_t{};
      }
    }
  }
  // Null when the block is empty or every item was rejected.
  return list;
}

void obj_pragma() { _assert("no I_PRAGMA statement is built", __FILE__, __LINE__); }
