// The object writer on hand-built symbol tables and output-code lists, read back through the
// object reader and printer.
#include "object/emitter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "capture_util.h"
#include "codegen/inst.h"
#include "codegen/ocode.h"
#include "codegen/olayer.h"
#include "driver/main.h"
#include "frontend/symtbl.h"
#include "frontend/type.h"
#include "object/coffutil.h"
#include "support/cerror.h"
#include "support/list.h"
#include "support/mode.h"
#include "support/state.h"
#include "target/kqinst.h"
#include "target/kqproc.h"
#include "translate/trnlayer.h"
#include "translate/trnvzk.h"

namespace {

// The name that symbols and records carry; SetUp creates this file and enters it into the unit, so
// records charged to it have a `.file` entry to refer to.
const char *const kFile = "prog.c";
const char *const kDeath = "Internal compiler error";

using capture_test::stdout_of;
using capture_test::with_file_size_limit;

// A test declares symbols and appends code records with the helpers, calls write() to run the
// object writer and read its file back into `out`, and then checks raw entries through sym(),
// aux(), section() and relocs(). Those readers use `out` without testing it, so write() must have
// produced an image first.
class EmitterTest : public ::testing::Test {
 protected:
  std::filesystem::path old_cwd;
  std::string dir;
  int proc = 0;
  int saved_generic = 0, saved_listing = 0;
  // Initializer items come from calloc and are owned here; the symbols only link to them.
  std::vector<idata_t *> items;
  // Tag definitions made by tag(), owned here together with their members, member names and member
  // types.
  std::vector<tag_type_t *> definitions;
  Coff *out = nullptr;

  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    char tmpl[] = "/tmp/vrc-emit-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::current_path(tmpl);
    // Read back from the system and not taken from `tmpl`, so that links in the path are resolved
    // the way they are in the paths the compiler builds from the current directory.
    dir = std::filesystem::current_path().string();
    std::ofstream("prog.c") << "";
    cerror_reset();
    saved_generic = generic_processor_flag;
    saved_listing = emit_assembly_flag;
    proc = vrc_extended_mode ? 233 : 179;
    ASSERT_EQ(_initialize_compiler("prog.c", nullptr, "prog.o", proc), 0);
    sym_begin_module();
    // Enters the source file, which gives the `.file` entry at index 0 that the expected symbol
    // numbers count from.
    sym_enter_file(getSourceFilePath(), 0, "", 0);
  }

  // Some tests call TearDown and SetUp themselves between rows, and the framework calls TearDown
  // once more at the end. The pointers and vectors are therefore emptied here, or the second pass
  // would free the same memory twice.
  void TearDown() override {
    coff_free(out);
    out = nullptr;
    // The code lists are freed while the section set still exists; it is the way to reach them.
    for (void *e = list_first(section_set); e != nullptr; e = list_next(e))
      objFree(static_cast<section_t *>(e)->code);
    for (idata_t *i : items) std::free(i);
    items.clear();
    for (tag_type_t *d : definitions) {
      for (member_t *m = d->members; m != nullptr;) {
        member_t *next = m->next;
        // Each release matches its allocation: the name came from strdup, the member from new.
        // `next` is read first because the member is gone afterwards.
        std::free(m->name);
        type_free(m->type);
        delete m;
        m = next;
      }
      delete d;
    }
    definitions.clear();
    sym_reset();
    generic_processor_flag = saved_generic;
    emit_assembly_flag = saved_listing;
    _uninitialize_compiler();
    cerror_reset();
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(dir);
  }

  // ---- Types ------------------------------------------------------------------------------------

  static type_t *node(int kind, type_t *next = nullptr, int location = RAM_LOC,
                      int range = FAR_RANGE) {
    // `next` is the type this level applies to: an array's element, a pointer's target or a
    // function's result. Location and range belong to this level alone, so a pointer lies in RAM
    // even when its target is in ROM.
    type_t *t = type_create();
    t->type = kind;
    t->location = location;
    t->range = range;
    t->next = next;
    return t;
  }
  static type_t *basic(int base, bool is_signed = true, int location = RAM_LOC,
                       int range = FAR_RANGE) {
    type_t *t = node(BASIC_TYPE, nullptr, location, range);
    t->data.basic.base = base;
    t->is_signed = is_signed;
    return t;
  }
  static type_t *chr(int location = RAM_LOC, int range = FAR_RANGE) {
    return basic(BT_CHAR, true, location, range);
  }
  static type_t *integer() { return basic(BT_INT); }
  static type_t *pointer(type_t *to) { return node(POINTER_TYPE, to); }
  static type_t *array(long n, type_t *of) {
    // An array takes location and range from its element type; that is how an array of ROM chars
    // ends up in the ROM data section.
    type_t *t = node(ARRAY_TYPE, of, of->location, of->range);
    t->data.array.count = n;
    return t;
  }
  static type_t *function(type_t *ret) { return node(FUNCTION_TYPE, ret, ROM_LOC, FAR_RANGE); }
  static type_t *sue(tag_t *tag) {
    // Only the tag is stored, not its definition, so members can be added to the tag after types
    // that refer to it have been made.
    type_t *t = node(SUE_TYPE);
    t->data.sue.tag = tag;
    return t;
  }

  tag_t *tag(const char *name, int kind, long size) {
    tag_t *t = sym_declare_tag(name, kind);
    // The size is taken as given and is not worked out from the members, so a test has to pass one
    // that agrees with the offsets it uses.
    tag_type_t *d = new tag_type_t{};
    d->type = kind;
    d->size = size;
    t->type = d;
    definitions.push_back(d);
    return t;
  }
  // Members are appended in order; a bit position of 0 or more makes a bit-field.
  void member(tag_t *t, const char *name, type_t *type, long offset, int bit_pos = -1,
              int width = 0) {
    member_t *m = new member_t{};
    // A null name makes an anonymous member, which the writer is expected to number as
    // `__member_0`, `__member_1` and so on.
    m->name = name != nullptr ? strdup(name) : nullptr;
    m->type = type;
    m->offset = offset;
    if (bit_pos >= 0) {
      m->is_bitfield = 1;
      m->bitfield_pos = bit_pos;
      m->bitfield_width = width;
    }
    // Follows the links to the final null one and hangs the member there, which also covers a tag
    // without members.
    member_t **last = &t->type->members;
    while (*last != nullptr) last = &(*last)->next;
    *last = m;
  }

  // ---- Symbols ----------------------------------------------------------------------------------

  sym_t *global(const char *name, type_t *type, unsigned char flags = SYM_TENTATIVE, long line = 1,
                const char *file = kFile, int linkage = EXTERNAL_LINKAGE, int sclass = 0) {
    sym_t *s = sym_create_symbol(name, type, linkage, sclass);
    // Set before the symbol is declared. The default marks a tentative definition, which gets an
    // object in the file; with flags 0 a symbol of external linkage counts as a mere declaration
    // and is left out.
    s->data.var.flags = flags;
    sym_declare_symbol(s, 1, line, file);
    return s;
  }
  sym_t *local(const char *name, type_t *type, int sclass, int offset = 0) {
    sym_t *s = sym_create_symbol(name, type, 0, sclass);
    // The offset matters for AUTO locals, whose frame slot is written as the symbol's value.
    // OVERLAY locals get their place from the writer instead.
    s->data.var.offset = offset;
    sym_declare_symbol(s, 0, 1, kFile);
    return s;
  }
  sym_t *external(const char *name, type_t *type) {
    // EXTERN without a definition: the writer gives it an entry in the undefined section.
    sym_t *s = sym_create_symbol(name, type, EXTERNAL_LINKAGE, EXTERN);
    sym_declare_symbol(s, 1, 1, kFile);
    return s;
  }
  sym_t *func(const char *name, long line = 1) {
    // Flags are 0 because this only declares the function; define() gives it a body, and a call
    // may refer to it before that.
    return global(name, function(integer()), 0, line);
  }

  idata_t *item(sym_t *s, int type) {
    // calloc leaves `next` null, so the new item ends the chain. Items are added at the tail,
    // which makes the order of calls the order of bytes in memory.
    idata_t *i = static_cast<idata_t *>(std::calloc(1, sizeof(idata_t)));
    i->type = type;
    items.push_back(i);
    idata_t **tail = &s->data.var.init;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = i;
    return i;
  }
  void values(sym_t *s, std::vector<uint8_t> bytes) {
    // One item per byte, low byte first: an int 5 is passed as {5, 0}.
    for (uint8_t b : bytes) item(s, VALUE_INITIALIZER)->data.value = b;
  }
  void address(sym_t *s, sym_t *target, int offset, int nbytes) {
    // One item for each byte of the address, all with the same symbol and offset. Two bytes make a
    // data pointer, three a pointer into ROM, and the byte number selects the low, high or upper
    // relocation.
    for (int b = 0; b < nbytes; ++b) {
      idata_t *i = item(s, ADDRESS_INITIALIZER);
      i->data.address.sym = target;
      i->data.address.offset = offset;
      i->data.address.byte = b;
    }
  }

  // ---- Functions and code -----------------------------------------------------------------------

  static ocode_t *inst(inst_t *ins, long line, const char *file = kFile) {
    return objInst(ins, line, file);
  }
  static ocode_t *label(sym_t *l, long line) {
    ocode_t *oc = objLabel(l, line, kFile);
    // The writer stops with an internal error on a label that nothing relocates against, so the
    // mark is set for labels made here.
    oc->data.label.used_in_relocation = 1;
    return oc;
  }
  static ocode_t *seq(std::initializer_list<ocode_t *> records) {
    ocode_t *list = nullptr;
    // An element may itself be a list, as the body in define() is, or null for an empty body.
    for (ocode_t *oc : records) list = objAppend(list, oc);
    return list;
  }
  static void append_code(section_t *scn, ocode_t *list) { scn->code = objAppend(scn->code, list); }

  // A function with an outermost block; `inside` declares its locals.
  sym_t *define(sym_t *f, long begin, long end, ocode_t *body, section_t *scn = nullptr,
                const std::function<void(sym_t *)> &inside = {}) {
    // The calls bracket each other as in a real function: function, outermost block, locals, then
    // both ends. Locals must be declared while the block is open, which is why they come in
    // through `inside`.
    sym_begin_function(f, begin, kFile);
    sym_begin_block(begin, kFile);
    if (inside) inside(f);
    sym_end_block(end, kFile);
    sym_end_function(f, end, kFile);
    if (scn == nullptr) scn = sym_get_default_code_section();
    // The begin and end records surround the body; the writer takes from them where the function
    // starts and ends within the section.
    append_code(scn, seq({objBeginFunct(f, begin, kFile), body, objEndFunct(f, end, kFile)}));
    return f;
  }

  // ---- Running and reading ----------------------------------------------------------------------

  // Runs the writer; the image read back, or none when no file was written.
  Coff *write() {
    emit_write_object_file("prog.o");
    // The earlier image goes first, so entries and section references obtained before a second
    // write() are no longer valid.
    coff_free(out);
    // A run that ends in an error may leave no file; null tells the test so.
    out = std::filesystem::exists("prog.o") ? coff_read("prog.o") : nullptr;
    return out;
  }

  std::string dump() {
    testing::internal::CaptureStdout();
    coff_print(out);
    std::string text = testing::internal::GetCapturedStdout();
    // The time stamp and the temporary directory differ from run to run and are replaced by fixed
    // text. Offsets that depend on the length of the directory's name stay as they are.
    text = std::regex_replace(text, std::regex("f_timdat=[0-9]+"), "f_timdat=*");
    // Searches again from the start after each replacement; this ends because "<dir>" can't
    // contain the absolute path being replaced.
    for (size_t at; (at = text.find(dir)) != std::string::npos;)
      text.replace(at, dir.size(), "<dir>");
    return text;
  }

  int index_of(const std::string &name, int nth = 0) const {
    // Steps over auxiliary entries, which have no name of their own: an entry with one of them is
    // followed by the next symbol two places on. `nth` counts down only on a match, so nth 1 finds
    // the second entry of that name.
    for (uint32_t i = 0; i < out->filehdr.f_nsyms; i += 1 + sym(i)[COFF_N_NUMAUX])
      if (coff_symbol_name(out, sym(i)) == name && nth-- == 0) return static_cast<int>(i);
    return -1;
  }
  const uint8_t *sym(uint32_t index) const { return &out->symbols[index * COFF_SYMENT_SIZE]; }
  const uint8_t *sym(const std::string &name, int nth = 0) const {
    const int i = index_of(name, nth);
    EXPECT_GE(i, 0) << name;
    // When the name isn't there, the failure is recorded and entry 0 is returned, so that the
    // caller can read on without a bad pointer.
    return i >= 0 ? sym(static_cast<uint32_t>(i)) : &out->symbols[0];
  }
  const uint8_t *aux(const std::string &name, int nth = 0) const {
    // The entry right behind the symbol's own; it belongs to the symbol only if that has an
    // auxiliary entry.
    return sym(name, nth) + COFF_SYMENT_SIZE;
  }
  static uint32_t value(const uint8_t *e) { return coff_get32(e + COFF_N_VALUE); }
  // The special section numbers are negative, such as the -2 of `.file`, so the 16-bit field is
  // widened with its sign.
  static int scnum(const uint8_t *e) { return static_cast<int16_t>(coff_get16(e + COFF_N_SCNUM)); }
  static int ntype(const uint8_t *e) { return coff_get16(e + COFF_N_TYPE); }
  static int sclass(const uint8_t *e) { return e[COFF_N_SCLASS]; }

  const coff_section_t &section(const std::string &name) const {
    for (const coff_section_t &s : out->sections)
      if (coff_section_name(out, &s.header) == name) return s;
    // Records a failure and returns the first section, since a reference has to name something.
    ADD_FAILURE() << "no section " << name;
    return out->sections.front();
  }
  int section_number(const std::string &name) const {
    // Counts from 1, as the symbol entries do. The 0 for an unknown name is also the number of the
    // undefined section, so a test should check for it where a wrong name could pass.
    for (size_t i = 0; i < out->sections.size(); ++i)
      if (coff_section_name(out, &out->sections[i].header) == name) return static_cast<int>(i + 1);
    return 0;
  }
  // vaddr, symndx, offset and type of each relocation.
  static std::vector<uint32_t> relocs(const coff_section_t &s) {
    // Four numbers per relocation in one flat list, which lets a test compare the whole section at
    // once. The offset is sign-extended first, so -1 would appear as 0xffffffff.
    std::vector<uint32_t> v;
    for (size_t k = 0; k < s.header.s_nreloc; ++k) {
      const uint8_t *r = &s.relocs[k * COFF_RELOC_SIZE];
      v.insert(v.end(), {coff_get32(r + COFF_R_VADDR), coff_get32(r + COFF_R_SYMNDX),
                         static_cast<uint32_t>(static_cast<int16_t>(coff_get16(r + COFF_R_OFFSET))),
                         coff_get16(r + COFF_R_TYPE)});
    }
    return v;
  }
};

// ---- The whole file -----------------------------------------------------------------------------

TEST_F(EmitterTest, EmptyUnitHasTheFourDefaultSectionsAndItsFileEntries) {
  ASSERT_NE(write(), nullptr);
  const std::string text = dump();
  // Only the part from the first section to the symbol table is compared; the file header has a
  // test of its own.
  const size_t from = text.find("Section[1]"), to = text.find("Symbol Table:");
  EXPECT_EQ(
      text.substr(from, to - from),
      "Section[1]: .udata_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=0\ns_scnptr=0x0\ns_relptr=0x0\n"
      "s_lnnoptr=0x0\ns_nreloc=0\ns_nlnno=0\ns_flags=0x80\n"
      "Section[2]: .idata_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=0\ns_scnptr=0x0\ns_relptr=0x0\n"
      "s_lnnoptr=0x0\ns_nreloc=0\ns_nlnno=0\ns_flags=0x40\n"
      "Section[3]: "
      ".romdata_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=0\ns_scnptr=0x0\ns_relptr=0x0\n"
      "s_lnnoptr=0x0\ns_nreloc=0\ns_nlnno=0\ns_flags=0x100\n"
      "Section[4]: .code_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=0\ns_scnptr=0x0\ns_relptr=0x0\n"
      "s_lnnoptr=0x0\ns_nreloc=0\ns_nlnno=0\ns_flags=0x20\n");
  // String offsets count from the start of the table, whose first 4 bytes hold its length.
  // ".udata_prog.o" takes 13 characters and a NUL, so the next name is at 4 + 14 = 18, and the
  // path, after the four section names, at 61.
  EXPECT_EQ(text.substr(to),
            "Symbol Table:\n"
            "Index[0]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1\n"
            "Index[1]= aux file: x_offset=61 (<dir>/prog.c) x_incline=0 x_flag=0\n"
            "Index[2]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0\n"
            "String Table:\n"
            "Offset[4]= .udata_prog.o\n"
            "Offset[18]= .idata_prog.o\n"
            "Offset[32]= .romdata_prog.o\n"
            "Offset[48]= .code_prog.o\n"
            "Offset[61]= <dir>/prog.c\n");
}

// Data, a function with a call out of the file, a forward GOTO and its label: every part of
// the file, byte for byte.
TEST_F(EmitterTest, CodeAndDataGolden) {
  sym_t *c = global("c", chr(), SYM_TENTATIVE, 1);
  sym_t *i = global("i", integer(), SYM_INITIALIZED, 2);
  values(i, {5, 0});
  sym_t *ext = external("ext", function(integer()));
  // A label created before the code that jumps to it; its address is known only once the records
  // ahead of it have been counted.
  sym_t *L = sym_temp_label(6, kFile);
  // Seven instruction words of 2 bytes give 14 bytes of code. The label takes no room, so it
  // shares address 0xc with the RETURN behind it.
  define(func("main", 3), 3, 7,
         seq({inst(ivzk_MOVLW(5), 4), inst(ivzk_MOVWF(c, 0), 4), inst(ivzk_CALL(ext, 0, 0), 5),
              inst(ivzk_CALL2(ext, 0), 5), inst(ivzk_GOTO(L, 0), 6), inst(ivzk_GOTO2(L, 0), 6),
              label(L, 6), inst(ivzk_RETURN(0), 7)}));
  ASSERT_NE(write(), nullptr);
  EXPECT_EQ(get_error_count(), 0);

  // The source path with its NUL precedes the label's name in the string table, and its length
  // changes with the temporary directory, so the label's offset is computed.
  const size_t path = dir.size() + std::strlen("/prog.c") + 1;
  const std::string label_offset = std::to_string(61 + path);
  char proc_type[32];
  std::snprintf(proc_type, sizeof proc_type, "0x%x", getDvsProcType(proc) & 0xffffu);
  // The parts follow each other without gaps: 2 bytes of .idata at 0xc4, 14 bytes of code at 0xc6,
  // five relocations of 12 bytes at 0xd4, seven line entries of 16 bytes at 0x110, and the symbols
  // at 0x180. A change in the size of one part moves the file pointers of those behind it.
  EXPECT_EQ(
      dump(),
      "CoffFile: prog.o\n"
      "f_magic=4660\nf_nscns=4\nf_timdat=*\nf_symptr=0x180\nf_nsyms=17\nf_opthdr=16\n"
      "f_flags=" + std::string(vrc_extended_mode ? "0xc000" : "0x8000") + "\nmagic=0\nvstamp=0\n"
      "proc_type=" +
          std::string(proc_type) +
          "\n"
          "rom_width_bits=" +
          std::to_string(getRomWidth(proc)) +
          "\n"
          "ram_width_bits=" +
          std::to_string(getRamWidth(proc)) +
          "\n"
          "Section[1]: "
          ".udata_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=1\ns_scnptr=0x0\ns_relptr=0x0\n"
          "s_lnnoptr=0x0\ns_nreloc=0\ns_nlnno=0\ns_flags=0x80\n"
          "Section[2]: "
          ".idata_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=2\ns_scnptr=0xc4\ns_relptr=0x0\n"
          "s_lnnoptr=0x0\ns_nreloc=0\ns_nlnno=0\ns_flags=0x40\n"
          "0500\n"
          "Section[3]: "
          ".romdata_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=0\ns_scnptr=0x0\ns_relptr=0x0\n"
          "s_lnnoptr=0x0\ns_nreloc=0\ns_nlnno=0\ns_flags=0x100\n"
          "Section[4]: .code_prog.o\ns_paddr=0x0\ns_vaddr=0x0\ns_size=14\ns_scnptr=0xc6\n"
          "s_relptr=0xd4\ns_lnnoptr=0x110\ns_nreloc=5\ns_nlnno=7\ns_flags=0x20\n"
          "050e006f 00ec00f0 00ef00f0 1200\n"
          "Reloc[0]: r_vaddr=0x2 r_symndx=2 r_offset=0 r_type=10\n"
          "Reloc[1]: r_vaddr=0x4 r_symndx=16 r_offset=0 r_type=1\n"
          "Reloc[2]: r_vaddr=0x6 r_symndx=16 r_offset=0 r_type=14\n"
          "Reloc[3]: r_vaddr=0x8 r_symndx=15 r_offset=0 r_type=2\n"
          "Reloc[4]: r_vaddr=0xa r_symndx=15 r_offset=0 r_type=14\n"
          "Line[0]: l_srcndx=0 l_lnno=4 l_paddr=0x0 l_flags=0 l_fcnndx=4\n"
          "Line[1]: l_srcndx=0 l_lnno=4 l_paddr=0x2 l_flags=0 l_fcnndx=4\n"
          "Line[2]: l_srcndx=0 l_lnno=5 l_paddr=0x4 l_flags=0 l_fcnndx=4\n"
          "Line[3]: l_srcndx=0 l_lnno=5 l_paddr=0x6 l_flags=0 l_fcnndx=4\n"
          "Line[4]: l_srcndx=0 l_lnno=6 l_paddr=0x8 l_flags=0 l_fcnndx=4\n"
          "Line[5]: l_srcndx=0 l_lnno=6 l_paddr=0xa l_flags=0 l_fcnndx=4\n"
          "Line[6]: l_srcndx=0 l_lnno=7 l_paddr=0xc l_flags=0 l_fcnndx=4\n"
          "Symbol Table:\n"
          "Index[0]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1\n"
          "Index[1]= aux file: x_offset=61 (<dir>/prog.c) x_incline=0 x_flag=0\n"
          "Index[2]= 'c' n_value=0x0 n_scnum=1 n_type=0x2 n_sclass=2 n_numaux=0\n"
          "Index[3]= 'i' n_value=0x0 n_scnum=2 n_type=0x4 n_sclass=2 n_numaux=0\n"
          "Index[4]= 'main' n_value=0x0 n_scnum=4 n_type=0x24 n_sclass=2 n_numaux=1\n"
          "Index[5]= aux function: x_tagndx=0 x_size=0 x_lnnoptr=0x110 x_endndx=0 x_actscnum=0\n"
          "Index[6]= '.bf' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1\n"
          "Index[7]= aux begin: x_srcndx=0 x_lnno=3 x_endndx=0\n"
          "Index[8]= '.bb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1\n"
          "Index[9]= aux begin: x_srcndx=0 x_lnno=3 x_endndx=11\n"
          "Index[10]= '.eb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1\n"
          "Index[11]= aux end: x_srcndx=0 x_lnno=7\n"
          "Index[12]= '.ef' n_value=0xc n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1\n"
          "Index[13]= aux end: x_srcndx=0 x_lnno=7\n"
          "Index[14]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0\n"
          "Index[15]= '__tmplbl_0' n_value=0xc n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0\n"
          "Index[16]= 'ext' n_value=0x0 n_scnum=0 n_type=0x24 n_sclass=2 n_numaux=0\n"
          "String Table:\n"
          "Offset[4]= .udata_prog.o\n"
          "Offset[18]= .idata_prog.o\n"
          "Offset[32]= .romdata_prog.o\n"
          "Offset[48]= .code_prog.o\n"
          "Offset[61]= <dir>/prog.c\n"
          "Offset[" +
          label_offset + "]= __tmplbl_0\n");
}

TEST_F(EmitterTest, FileHeaderFlagsAndDevice) {
  // The same unit is written twice, so this also relies on the writer leaving the tables fit for
  // another run.
  for (int generic : {0, 1}) {
    generic_processor_flag = generic;
    ASSERT_NE(write(), nullptr);
    // The extended program marks its instruction set; both mark the generic device.
    const unsigned mode = vrc_extended_mode ? 0x4000 : 0;
    EXPECT_EQ(out->filehdr.f_flags, generic ? mode | 0x8000 : mode);
    EXPECT_EQ(out->opthdr.proc_type, getDvsProcType(proc) & 0xffffu);
    EXPECT_EQ(out->opthdr.rom_width_bits, static_cast<uint32_t>(getRomWidth(proc)));
    EXPECT_EQ(out->opthdr.ram_width_bits, static_cast<uint32_t>(getRamWidth(proc)));
  }
}

// ---- Data ---------------------------------------------------------------------------------------

TEST_F(EmitterTest, DataObjectsTheirHomesBytesAndRelocations) {
  // Flags are 0, yet the object is written: internal linkage is enough, as there is no other file
  // that could define it.
  sym_t *c = global("c", chr(), 0, 1, kFile, INTERNAL_LINKAGE, STATIC);
  sym_t *i = global("i", integer(), SYM_INITIALIZED);
  values(i, {5, 0});
  sym_t *r = global("r", array(3, chr(ROM_LOC)));
  sym_t *p = global("p", pointer(chr()), SYM_INITIALIZED);
  // The address c+1 in two bytes; the 1 has to show up as the offset of both relocations and not
  // in the data.
  address(p, c, 1, 2);
  sym_t *fp = global("fp", pointer(chr(ROM_LOC)), SYM_INITIALIZED);
  // A pointer to a ROM object takes three bytes, which puts the next object, q, at 4 + 3 = 7.
  address(fp, r, 0, 3);
  sym_t *q = global("q", pointer(chr()), SYM_INITIALIZED);  // refers to an object placed later
  sym_t *ext = external("ext", chr());
  sym_t *x = global("x", pointer(chr()), SYM_INITIALIZED);
  address(x, ext, 0, 2);
  // Objects declared from here on go into the named section, until another is entered; a null name
  // returns to the default one. Entering "mine" a second time continues it where it stopped.
  sym_enter_section(UDATA_SECTION, "mine", 0, 0, 0, 0, 0);
  global("d", array(2, chr()));
  sym_enter_section(UDATA_SECTION, nullptr, 0, 0, 0, 0, 0);
  global("e", chr());
  sym_enter_section(UDATA_SECTION, "mine", 0, 0, 0, 0, 0);
  global("f", chr());
  // The last two arguments make the section absolute and give its address, 0x100.
  sym_enter_section(UDATA_SECTION, "at100", 0, 0, 0, 1, 0x100);
  global("z", array(10, chr()));
  sym_enter_section(UDATA_SECTION, nullptr, 0, 0, 0, 0, 0);
  sym_t *later = global("later", chr(), 0, 1, kFile, INTERNAL_LINKAGE, STATIC);
  address(q, later, 0, 2);

  ASSERT_NE(write(), nullptr);
  EXPECT_EQ(get_error_count(), 0);
  const int udata = section_number(".udata_prog.o"), idata = section_number(".idata_prog.o");
  const int romdata = section_number(".romdata_prog.o"), mine = section_number("mine");
  struct Row {
    const char *name;
    int scnum;
    uint32_t value;
    int type, sclass;
  };
  // Positions are running sums of sizes. In .idata, i takes bytes 0-1, p 2-3, fp 4-6, q 7-8 and x
  // 9-10. In .udata, c, e and later lie at 0, 1 and 2; in "mine", d takes 0-1 and f lies at 2. For
  // z the value includes the section's address.
  const Row rows[] = {
      {"c", udata, 0, COFF_T_CHAR, COFF_C_STATIC},
      {"i", idata, 0, COFF_T_INT, COFF_C_EXTERNAL},
      {"r", romdata, 0, COFF_DT_ARRAY << 4 | COFF_T_CHAR, COFF_C_EXTERNAL},
      {"p", idata, 2, COFF_DT_POINTER << 4 | COFF_T_CHAR, COFF_C_EXTERNAL},
      {"fp", idata, 4, COFF_DT_POINTER << 4 | COFF_T_CHAR, COFF_C_EXTERNAL},
      {"q", idata, 7, COFF_DT_POINTER << 4 | COFF_T_CHAR, COFF_C_EXTERNAL},
      {"x", idata, 9, COFF_DT_POINTER << 4 | COFF_T_CHAR, COFF_C_EXTERNAL},
      {"d", mine, 0, COFF_DT_ARRAY << 4 | COFF_T_CHAR, COFF_C_EXTERNAL},
      {"e", udata, 1, COFF_T_CHAR, COFF_C_EXTERNAL},
      {"f", mine, 2, COFF_T_CHAR, COFF_C_EXTERNAL},  // behind d: the position survives
      {"z", section_number("at100"), 0x100, COFF_DT_ARRAY << 4 | COFF_T_CHAR, COFF_C_EXTERNAL},
      {"later", udata, 2, COFF_T_CHAR, COFF_C_STATIC},
      {"ext", COFF_SCNUM_UNDEFINED, 0, COFF_T_CHAR, COFF_C_EXTERNAL},
  };
  for (const Row &row : rows) {
    const uint8_t *e = sym(row.name);
    EXPECT_EQ(scnum(e), row.scnum) << row.name;
    EXPECT_EQ(value(e), row.value) << row.name;
    EXPECT_EQ(ntype(e), row.type) << row.name;
    EXPECT_EQ(sclass(e), row.sclass) << row.name;
  }

  // Addresses are zeros in the bytes, with relocations of their low, high and upper bytes.
  const coff_section_t &id = section(".idata_prog.o");
  EXPECT_EQ(id.data, std::vector<uint8_t>({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const uint32_t ic = index_of("c"), ir = index_of("r"), il = index_of("later"),
                 ix = index_of("ext");
  EXPECT_EQ(relocs(id),
            std::vector<uint32_t>({2, ic, 1, REL_LOW,  3, ic, 1, REL_HIGH,  4,  ir, 0, REL_LOW,
                                   5, ir, 0, REL_HIGH, 6, ir, 0, REL_UPPER, 7,  il, 0, REL_LOW,
                                   8, il, 0, REL_HIGH, 9, ix, 0, REL_LOW,   10, ix, 0, REL_HIGH}));
  // The ROM array has only a tentative definition, but its section does carry data, so its three
  // zeros are stored.
  EXPECT_EQ(section(".romdata_prog.o").data, std::vector<uint8_t>({0, 0, 0}));
  EXPECT_EQ(section(".udata_prog.o").header.s_size, 3u);
  EXPECT_EQ(section("mine").header.s_size, 3u);
  const coff_section_t &at = section("at100");
  EXPECT_EQ(at.header.s_paddr, 0x100u);
  EXPECT_EQ(at.header.s_size, 10u);
  // Uninitialized data has a size and no bytes in the file, hence a null data pointer.
  EXPECT_EQ(at.header.s_scnptr, 0u);
  EXPECT_EQ(at.header.s_flags, COFF_SCN_UDATA | COFF_SCN_ABSOLUTE);
  // Symbols defined elsewhere are added behind the rest, so this one is the last entry.
  EXPECT_EQ(index_of("ext"), static_cast<int>(out->filehdr.f_nsyms) - 1);
}

TEST_F(EmitterTest, RangeAgainstTheAccessAttribute) {
  // The fifth argument gives the section the access attribute. Of the two objects only the far one
  // disagrees with it, and that is a warning: the file is still written.
  sym_enter_section(UDATA_SECTION, "acc", 0, 0, 1, 0, 0);
  global("far_one", chr(), SYM_TENTATIVE, 12);
  global("near_one", chr(RAM_LOC, NEAR_RANGE), SYM_TENTATIVE, 13);
  testing::internal::CaptureStdout();
  ASSERT_NE(write(), nullptr);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      dir +
          "/prog.c:12:Warning [2001] non-near symbol 'far_one' declared in access section 'acc'\n");
  EXPECT_EQ(get_warning_count(), 1);
  EXPECT_EQ(section("acc").header.s_flags, COFF_SCN_UDATA | COFF_SCN_ACCESS);
}

TEST_F(EmitterTest, NearObjectOutsideAnAccessSectionWritesNoFile) {
  global("near_one", chr(RAM_LOC, NEAR_RANGE), SYM_TENTATIVE, 9);
  yyfilename = "prog.c";
  yylineno = 40;
  testing::internal::CaptureStdout();
  EXPECT_EQ(write(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            dir + "/prog.c:9:Error [1303] 'near' symbol defined in non-access qualified section\n");
  EXPECT_EQ(get_error_count(), 1);
  EXPECT_EQ(yylineno, 40);  // the reporting position is restored
}

// Each of the first four has one property that keeps it out of the file, though three of them
// carry the tentative flag. "kept" differs from "decl" in being static, and that alone gets it
// written.
TEST_F(EmitterTest, ObjectsThatAreNotWritten) {
  global("fn", function(integer()));  // a function
  global("decl", chr(), 0);           // neither static nor defined
  sym_t *k = global("k", integer(), SYM_TENTATIVE, 1, kFile, INTERNAL_LINKAGE, STATIC);
  k->data.var.is_enum_const = 1;                                // an enumeration constant
  global("param", chr(), SYM_TENTATIVE | SYM_PROTOTYPE_PARAM);  // a prototype's parameter
  global("kept", chr(), 0, 1, kFile, INTERNAL_LINKAGE, STATIC);
  ASSERT_NE(write(), nullptr);
  for (const char *name : {"fn", "decl", "k", "param"}) EXPECT_EQ(index_of(name), -1) << name;
  EXPECT_GE(index_of("kept"), 0);
}

// ---- Code ---------------------------------------------------------------------------------------

TEST_F(EmitterTest, CallsToFunctionsDefinedLaterAndTwoWordInstructions) {
  // "first" calls a function whose code and symbol entry come after its own, so the relocation
  // needs an index that is not yet fixed when the first word is laid out.
  sym_t *a = global("a", chr()), *b = global("b", chr());
  sym_t *later = func("later");
  define(func("first"), 2, 4,
         seq({inst(ivzk_CALL(later, 0, 1), 3), inst(ivzk_CALL2(later, 0), 3),
              inst(ivzk_MOVFF(a, 1), 3), inst(ivzk_MOVFF2(a, 1, b, 0), 3),
              inst(ivzk_LADDRL(a, 0), 0)}));  // no line: no line-number entry
  define(later, 5, 6, seq({inst(ivzk_RETURN(1), 5)}));
  ASSERT_NE(write(), nullptr);
  const coff_section_t &code = section(".code_prog.o");
  const uint32_t il = index_of("later"), ia = index_of("a"), ib = index_of("b");
  // Each half of a two-word instruction has its own relocation at its own address, and the second
  // MOVFF word refers to b while the first refers to a.
  EXPECT_EQ(relocs(code),
            std::vector<uint32_t>({0, il, 0, REL_CALL,   2, il, 0, REL_WORD2, 4, ia, 1, REL_MOVFF1,
                                   6, ib, 0, REL_MOVFF2, 8, ia, 0, REL_LOW}));
  EXPECT_EQ(code.data, std::vector<uint8_t>({0x00, 0xed, 0x00, 0xf0, 0x00, 0xc0, 0x00, 0xf0, 0x00,
                                             0x0e, 0x13, 0x00}));
  // Six instructions, one of them without a line, leave five entries.
  EXPECT_EQ(code.header.s_nlnno, 5);
  // The second function starts behind the first; each .ef is its function's last word.
  EXPECT_EQ(value(sym("later")), 10u);
  EXPECT_EQ(value(sym(".bf", 1)), 10u);
  EXPECT_EQ(value(sym(".ef", 0)), 8u);
  EXPECT_EQ(value(sym(".ef", 1)), 10u);
  // The .bf entries chain to the next function's .bf.
  EXPECT_EQ(coff_get32(aux(".bf", 0) + COFF_X_ENDNDX), static_cast<uint32_t>(index_of(".bf", 1)));
  EXPECT_EQ(coff_get32(aux(".bf", 1) + COFF_X_ENDNDX), 0u);
  // Each function's line pointer is its first line entry.
  EXPECT_EQ(coff_get32(aux("first") + COFF_X_LNNOPTR), code.header.s_lnnoptr);
  // Four of the five words of "first" have a line, so the entries of "later" begin four 16-byte
  // entries further on.
  EXPECT_EQ(coff_get32(aux("later") + COFF_X_LNNOPTR), code.header.s_lnnoptr + 4 * 16);
}

TEST_F(EmitterTest, AbsoluteCodeSectionAndAnOperandWithoutRelocation) {
  sym_t *v = global("v", chr());
  // Entering a section gives back its symbol; the section behind it is handed to define() in place
  // of the default code section.
  section_t *abs = sym_enter_section(CODE_SECTION, "abs", 0, 0, 0, 1, 0x200)->data.section.scn;
  inst_t *unrelocated = ivzk_MOVWF(v, 0);
  // The two MOVWF instructions are the same but for this; with REL_NONE the first must produce no
  // relocation.
  unrelocated->operand[0].reloc_type = REL_NONE;
  define(func("f"), 1, 3,
         seq({inst(ivzk_MOVLW(1), 1), inst(unrelocated, 2), inst(ivzk_MOVWF(v, 0), 3)}), abs);
  ASSERT_NE(write(), nullptr);
  const coff_section_t &s = section("abs");
  EXPECT_EQ(s.header.s_paddr, 0x200u);
  EXPECT_EQ(s.header.s_flags, COFF_SCN_CODE | COFF_SCN_ABSOLUTE);
  // The third word: relocated at offset 4 within the section, its line at its address.
  EXPECT_EQ(relocs(s),
            std::vector<uint32_t>({4, static_cast<uint32_t>(index_of("v")), 0, REL_FILE}));
  // Relocation addresses count from the start of the section, but line entries hold full
  // addresses: the third word is at 4 in the one and at 0x200 + 4 = 0x204 in the other.
  EXPECT_EQ(coff_get32(&s.lines[2 * COFF_LINENO_SIZE + COFF_L_PADDR]), 0x204u);
  EXPECT_EQ(value(sym("f")), 0x200u);
  EXPECT_EQ(s.data[2], 0x00);  // the field of the operand without relocation stays 0
}

TEST_F(EmitterTest, ActivationRecordsAndFrameSlots) {
  // The locals are declared from the callback because they belong to the block that define() holds
  // open around it.
  define(func("f"), 1, 4, seq({inst(ivzk_RETURN(0), 3)}), nullptr, [this](sym_t *f) {
    // Gives the function an activation record, written as a section of its own that is named after
    // the object file and the function.
    f->data.var.act_rec = 1;
    local("a", chr(), OVERLAY);
    local("b", integer(), OVERLAY);
    local("k", integer(), AUTO, 3);
  });
  ASSERT_NE(write(), nullptr);
  const int act = section_number("prog.o:f");
  // Fatal, because 0 would mean that the section isn't there and the comparisons below would then
  // look at the wrong thing.
  ASSERT_GT(act, 0);
  EXPECT_EQ(section("prog.o:f").header.s_flags, COFF_SCN_ACTREC);
  // The char at 0 and the int at 1-2 make three bytes. The AUTO local adds nothing: its value is
  // the slot 3 given to it, kept in the absolute section.
  EXPECT_EQ(section("prog.o:f").header.s_size, 3u);
  EXPECT_EQ(section("prog.o:f").header.s_scnptr, 0u);
  EXPECT_EQ(coff_get16(aux("f") + COFF_X_ACTSCNUM), act);
  EXPECT_EQ(scnum(sym("a")), act);
  EXPECT_EQ(value(sym("b")), 1u);
  EXPECT_EQ(sclass(sym("b")), COFF_C_STATIC);
  EXPECT_EQ(scnum(sym("k")), COFF_SCNUM_ABSOLUTE);
  EXPECT_EQ(value(sym("k")), 3u);
  EXPECT_EQ(sclass(sym("k")), COFF_C_AUTO);
}

TEST_F(EmitterTest, AssemblyListingNumbersInstructions) {
  emit_assembly_flag = 1;
  sym_t *L = sym_temp_label(2, kFile);
  define(func("main"), 1, 3,
         seq({inst(ivzk_MOVLW(1), 1), label(L, 2), inst(ivzk_GOTO(L, 0), 2),
              inst(ivzk_GOTO2(L, 0), 2)}));
  testing::internal::CaptureStdout();
  ASSERT_NE(write(), nullptr);
  std::istringstream listing(testing::internal::GetCapturedStdout());
  // Trailing blanks are cut from each line before comparing. For a line of blanks alone the search
  // gives npos, which wraps to 0 when 1 is added, so the whole line is erased.
  std::string text, line;
  while (std::getline(listing, line)) text += line.erase(line.find_last_not_of(' ') + 1) + "\n";
  // The first column counts the instruction words already written. The records for the function's
  // begin and end and for the label don't advance it, while the second word of the goto does.
  EXPECT_EQ(text,
            "   0(   1): OC_BFUNCT: main\n"
            "   0(   1): movlw 1\n"
            "   1(   2): OC_LABEL: __tmplbl_0\n"
            "   1(   2): goto __tmplbl_0\n"
            "   2(   2): word2 __tmplbl_0\n"
            "   3(   3): OC_EFUNCT: main\n");
}

// ---- Debugging entries --------------------------------------------------------------------------

TEST_F(EmitterTest, StructTagsAreWrittenOnceBeforeTheirFirstUse) {
  // Two objects of struct A and an array of union U: A must appear once although it is used twice,
  // and U must be found through the array level.
  tag_t *A = tag("A", STRUCT_TAG, 3);
  member(A, "x", integer(), 0);
  member(A, "y", chr(), 2);
  tag_t *U = tag("U", UNION_TAG, 2);
  member(U, "m", integer(), 0);
  member(U, nullptr, chr(), 0);
  member(U, "bf", chr(), 1, 2, 3);
  global("s1", sue(A));
  global("u", array(2, sue(U)));
  global("s2", sue(A));
  ASSERT_NE(write(), nullptr);

  const uint32_t a = index_of("A"), u = index_of("U");
  EXPECT_EQ(index_of("A", 1), -1);
  // The file's own entry and its auxiliary entry take 0 and 1, so the tag is at 2, its auxiliary
  // entry at 3 and the first member at 4.
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(index_of("x"), 4);
  EXPECT_LT(static_cast<int>(a), index_of("s1"));
  EXPECT_EQ(sclass(sym("A")), COFF_C_STRUCT_TAG);
  EXPECT_EQ(ntype(sym("A")), COFF_T_STRUCT);
  EXPECT_EQ(scnum(sym("A")), COFF_SCNUM_DEBUG);
  EXPECT_EQ(coff_get16(aux("A") + COFF_X_SIZE), 3);
  EXPECT_EQ(coff_get32(aux("A") + COFF_X_ENDNDX), u);  // the tag chain
  EXPECT_EQ(coff_get32(aux("U") + COFF_X_ENDNDX), 0u);
  EXPECT_EQ(sclass(sym("U")), COFF_C_UNION_TAG);
  EXPECT_EQ(ntype(sym("U")), COFF_T_UNION);
  // Members, then .eos naming the tag.
  EXPECT_EQ(sclass(sym("x")), COFF_C_STRUCT_MEMBER);
  EXPECT_EQ(value(sym("y")), 2u);
  EXPECT_EQ(scnum(sym("y")), COFF_SCNUM_ABSOLUTE);
  EXPECT_EQ(sclass(sym(".eos")), COFF_C_END_OF_STRUCT);
  EXPECT_EQ(coff_get32(aux(".eos") + COFF_X_TAGNDX), a);
  EXPECT_EQ(coff_get16(aux(".eos") + COFF_X_SIZE), 3);
  EXPECT_EQ(sclass(sym("m")), COFF_C_UNION_MEMBER);
  EXPECT_EQ(sclass(sym("__member_0")), COFF_C_UNION_MEMBER);
  // A bit-field of width 3 at bit 2 of byte 1.
  EXPECT_EQ(value(sym("bf")), 10u);
  EXPECT_EQ(sclass(sym("bf")), COFF_C_BITFIELD);
  EXPECT_EQ(coff_get16(aux("bf") + COFF_X_SIZE), 3);
  // Both objects point at the one tag; an array of unions at the union's.
  EXPECT_EQ(coff_get32(aux("s1") + COFF_X_TAGNDX), a);
  EXPECT_EQ(coff_get32(aux("s2") + COFF_X_TAGNDX), a);
  EXPECT_EQ(coff_get16(aux("s2") + COFF_X_SIZE), 3);
  EXPECT_EQ(coff_get32(aux("u") + COFF_X_TAGNDX), u);
  // The size covers the whole array: two unions of 2 bytes are 4.
  EXPECT_EQ(coff_get16(aux("u") + COFF_X_SIZE), 4);
  EXPECT_EQ(coff_get16(aux("u") + COFF_X_DIMEN), 2);
}

TEST_F(EmitterTest, PointerBackToAnEnclosingStructIsPatched) {
  tag_t *P = tag("P", STRUCT_TAG, 2);
  tag_t *Q = tag("Q", STRUCT_TAG, 2);
  // P contains Q, and Q points back to P. P can't be written before Q, whose index its member
  // needs, so the index of P in "back" can be filled in only after P itself has been placed.
  member(Q, "back", pointer(sue(P)), 0);
  member(P, "q", sue(Q), 0);
  member(P, nullptr, chr(), 0);
  member(Q, nullptr, chr(), 1);
  global("obj", sue(P));
  ASSERT_NE(write(), nullptr);
  const int p = index_of("P"), q = index_of("Q");
  EXPECT_LT(q, p);  // the inner tag is written first
  EXPECT_EQ(coff_get32(aux("back") + COFF_X_TAGNDX), static_cast<uint32_t>(p));
  EXPECT_EQ(coff_get32(aux("q") + COFF_X_TAGNDX), static_cast<uint32_t>(q));
  // Anonymous members are numbered in the order they are written, across tags.
  EXPECT_EQ(index_of("__member_0"), q + 4);
  EXPECT_EQ(index_of("__member_1"), p + 4);
}

TEST_F(EmitterTest, ArrayDimensions) {
  global("a3", array(2, array(3, array(4, integer()))));
  global("a5", array(1, array(2, array(3, array(4, array(5, chr()))))));
  ASSERT_NE(write(), nullptr);
  const uint8_t *a3 = aux("a3"), *a5 = aux("a5");
  // The size counts bytes over the dimensions: 2 * 3 * 4 ints of 2 bytes are 48. The dimensions
  // themselves are listed outermost first, with 0 after the last.
  EXPECT_EQ(coff_get16(a3 + COFF_X_SIZE), 48);
  const std::vector<int> d3 = {coff_get16(a3 + COFF_X_DIMEN), coff_get16(a3 + COFF_X_DIMEN + 2),
                               coff_get16(a3 + COFF_X_DIMEN + 4),
                               coff_get16(a3 + COFF_X_DIMEN + 6)};
  EXPECT_EQ(d3, std::vector<int>({2, 3, 4, 0}));
  const std::vector<int> d5 = {coff_get16(a5 + COFF_X_DIMEN), coff_get16(a5 + COFF_X_DIMEN + 2),
                               coff_get16(a5 + COFF_X_DIMEN + 4),
                               coff_get16(a5 + COFF_X_DIMEN + 6)};
  // The entry has room for four dimensions, so the fifth is dropped from the list, but the size
  // still includes it: 1 * 2 * 3 * 4 * 5 = 120.
  EXPECT_EQ(d5, std::vector<int>({1, 2, 3, 4}));
  EXPECT_EQ(coff_get16(a5 + COFF_X_SIZE), 120);
}

TEST_F(EmitterTest, TypeAndStorageClassConversion) {
  auto b = [](int base, bool sgn, bool s, bool l) {
    type_t *t = basic(base, sgn);
    t->is_short = s;
    t->is_long = l;
    return t;
  };
  // A tag that is declared and gets no definition; a pointer to it has nothing to refer to and is
  // written as a pointer to void.
  tag_t *undefined = sym_declare_tag("nodef", STRUCT_TAG);
  struct Row {
    const char *name;
    type_t *type;
    int linkage, sclass;
    int n_type, n_sclass;
  };
  // The low four bits of the type word hold the basic type; derived levels follow in groups of two
  // bits from bit 4 up, outermost first, so a pointer to a function returning int is pointer at 4,
  // function at 6, int below. When both short and long are set, short wins. Either internal
  // linkage or the STATIC class is enough for a static entry.
  const Row rows[] = {
      {"sc", b(BT_CHAR, true, false, false), EXTERNAL_LINKAGE, 0, COFF_T_CHAR, COFF_C_EXTERNAL},
      {"uc", b(BT_CHAR, false, false, false), INTERNAL_LINKAGE, 0, COFF_T_UCHAR, COFF_C_STATIC},
      {"ss", b(BT_INT, true, true, false), 0, STATIC, COFF_T_SHORT, COFF_C_STATIC},
      {"sl", b(BT_INT, true, true, true), 0, STATIC, COFF_T_SHORT, COFF_C_STATIC},
      {"si", b(BT_INT, true, false, false), 0, STATIC, COFF_T_INT, COFF_C_STATIC},
      {"lg", b(BT_INT, true, false, true), 0, STATIC, COFF_T_LONG, COFF_C_STATIC},
      {"us", b(BT_INT, false, true, false), 0, STATIC, COFF_T_USHORT, COFF_C_STATIC},
      {"usl", b(BT_INT, false, true, true), 0, STATIC, COFF_T_USHORT, COFF_C_STATIC},
      {"ui", b(BT_INT, false, false, false), 0, STATIC, COFF_T_UINT, COFF_C_STATIC},
      {"ul", b(BT_INT, false, false, true), 0, STATIC, COFF_T_ULONG, COFF_C_STATIC},
      {"fl", b(BT_FLOAT, true, false, false), 0, STATIC, COFF_T_FLOAT, COFF_C_STATIC},
      {"db", b(5, true, false, false), 0, STATIC, COFF_T_DOUBLE, COFF_C_STATIC},
      {"pv", pointer(b(BT_VOID, false, false, false)), 0, STATIC,
       COFF_DT_POINTER << 4 | COFF_T_VOID, COFF_C_STATIC},
      {"pn", pointer(sue(undefined)), 0, STATIC, COFF_DT_POINTER << 4 | COFF_T_VOID, COFF_C_STATIC},
      // A pointer to a function; an array after a function level is written as a pointer.
      {"pf", pointer(function(integer())), 0, STATIC,
       COFF_DT_POINTER << 4 | COFF_DT_FUNCTION << 6 | COFF_T_INT, COFF_C_STATIC},
      {"pfa", pointer(function(array(2, integer()))), 0, STATIC,
       COFF_DT_POINTER << 4 | COFF_DT_FUNCTION << 6 | COFF_DT_POINTER << 8 | COFF_T_INT,
       COFF_C_STATIC},
      {"ap", array(2, pointer(chr())), 0, STATIC,
       COFF_DT_ARRAY << 4 | COFF_DT_POINTER << 6 | COFF_T_CHAR, COFF_C_STATIC},
  };
  for (const Row &r : rows) {
    sym_t *s = sym_create_symbol(r.name, r.type, r.linkage, r.sclass);
    s->data.var.flags = SYM_TENTATIVE;
    sym_declare_symbol(s, 1, 1, kFile);
  }
  ASSERT_NE(write(), nullptr);
  for (const Row &r : rows) {
    EXPECT_EQ(ntype(sym(r.name)), r.n_type) << r.name;
    EXPECT_EQ(sclass(sym(r.name)), r.n_sclass) << r.name;
  }
}

// A header entered in the middle of the source: .file entries linked through n_value, each
// file closed by .eof, and line entries charged to the first .file of their path.
TEST_F(EmitterTest, SourceFileChain) {
  global("c1", chr());
  // Declaring a symbol under another file name ends the current `.file` group and opens a new one;
  // c3 then returns to prog.c, which gets a second group.
  global("c2", chr(), SYM_TENTATIVE, 1, "inc.h");
  global("c3", chr());
  *static_cast<char **>(list_append(dependent_file_list)) = strdup((dir + "/dep.h").c_str());
  // The two instructions are charged to different files, and no function surrounds them.
  append_code(sym_get_default_code_section(),
              seq({inst(ivzk_MOVLW(1), 5, "inc.h"), inst(ivzk_MOVLW(2), 6, kFile)}));
  ASSERT_NE(write(), nullptr);
  struct Row {
    int index;
    const char *name;
    uint32_t n_value;
    const char *path;
    int flag;
  };
  // The n_value of a `.file` entry is the index of the next one, 0 for the last. Each takes two
  // entries, so the group of c1 covers 0 to 3 and the next begins at 4. The file from the
  // dependency list has no symbols but still gets its pair.
  const Row rows[] = {
      {0, ".file", 4, "/prog.c", 0},  {2, "c1", 0, nullptr, 0},    {3, ".eof", 0, nullptr, 0},
      {4, ".file", 8, "/inc.h", 1},   {6, "c2", 1, nullptr, 0},    {7, ".eof", 0, nullptr, 0},
      {8, ".file", 12, "/prog.c", 1}, {10, "c3", 2, nullptr, 0},   {11, ".eof", 0, nullptr, 0},
      {12, ".file", 0, "/dep.h", 1},  {14, ".eof", 0, nullptr, 0},
  };
  for (const Row &r : rows) {
    const uint8_t *e = sym(static_cast<uint32_t>(r.index));
    EXPECT_EQ(coff_symbol_name(out, e), r.name) << r.index;
    EXPECT_EQ(value(e), r.n_value) << r.index;
    if (r.path == nullptr) continue;
    const uint8_t *a = e + COFF_SYMENT_SIZE;
    EXPECT_EQ(coff_string_at(out, coff_get32(a + COFF_X_OFFSET)), dir + r.path) << r.index;
    EXPECT_EQ(a[COFF_X_FILEFLAG], r.flag) << r.index;
  }
  EXPECT_EQ(out->filehdr.f_nsyms, 15u);
  const coff_section_t &code = section(".code_prog.o");
  EXPECT_EQ(coff_get32(&code.lines[0 * COFF_LINENO_SIZE + COFF_L_SRCNDX]), 4u);
  // prog.c has entries at 0 and at 8; the line refers to the first of them.
  EXPECT_EQ(coff_get32(&code.lines[1 * COFF_LINENO_SIZE + COFF_L_SRCNDX]), 0u);
}

TEST_F(EmitterTest, NestedBlocks) {
  sym_t *f = func("f");
  // The scopes are opened by hand, as define() makes just one block.
  sym_begin_function(f, 1, kFile);
  sym_begin_block(1, kFile);
  sym_begin_block(2, kFile);
  sym_end_block(3, kFile);
  sym_end_block(4, kFile);
  sym_end_function(f, 4, kFile);
  append_code(sym_get_default_code_section(),
              seq({objBeginFunct(f, 1, kFile), inst(ivzk_RETURN(0), 2), objEndFunct(f, 4, kFile)}));
  ASSERT_NE(write(), nullptr);
  // Each .bb is closed by its own .eb: the index of that .eb's auxiliary entry.
  EXPECT_EQ(coff_get32(aux(".bb", 0) + COFF_X_ENDNDX),
            static_cast<uint32_t>(index_of(".eb", 1) + 1));
  EXPECT_EQ(coff_get32(aux(".bb", 1) + COFF_X_ENDNDX),
            static_cast<uint32_t>(index_of(".eb", 0) + 1));
  EXPECT_EQ(coff_get16(aux(".bb", 1) + COFF_X_LNNO), 2);
  EXPECT_EQ(coff_get16(aux(".eb", 1) + COFF_X_LNNO), 4);
}

// ---- Failures -----------------------------------------------------------------------------------

// A write that fails is an error and leaves no file: a missing directory, a full disk.
TEST_F(EmitterTest, FailedWriteIsAnErrorAndLeavesNoFile) {
  global("c", chr());
  testing::internal::CaptureStdout();
  emit_write_object_file("missing/prog.o");
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(
      text.find(
          "Error [1000] unable to write object file 'missing/prog.o': No such file or directory"),
      std::string::npos)
      << text;
  EXPECT_EQ(get_error_count(), 1);

  // Clears the count, so that the single error expected below belongs to the second failure alone.
  cerror_reset();
  // At a limit of 100 bytes the file header, the optional header and the first section header
  // still fit, 20 + 16 + 40 = 76, but a second section header would end at 116.
  text = stdout_of([] { with_file_size_limit(100, [] { emit_write_object_file("prog.o"); }); });
  EXPECT_NE(text.find("File 'prog.o' could not write COFF section header.\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Error [1000] unable to write object file 'prog.o': File too large"),
            std::string::npos)
      << text;
  EXPECT_EQ(get_error_count(), 1);
  EXPECT_FALSE(std::filesystem::exists("prog.o"));
}

TEST_F(EmitterTest, TooManyLineNumbersAndRelocationsInASection) {
  sym_t *v = global("v", chr());
  ocode_t *body = nullptr, *tail = nullptr;
  // One more than a 16-bit count can hold: the highest is 0xffff. Each instruction adds one
  // relocation and one line entry, so both limits are passed together.
  for (int n = 0; n < 0x10000; ++n) {
    ocode_t *oc = inst(ivzk_LADDRL(v, 0), 1);
    if (tail == nullptr)
      body = oc;
    else {
      // Linked by hand behind a remembered tail, which keeps the cost of adding a record the same
      // however long the list has grown.
      tail->next = oc;
      oc->prev = tail;
    }
    tail = oc;
  }
  define(func("f"), 1, 2, body);
  testing::internal::CaptureStdout();
  ASSERT_NE(write(), nullptr);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("Error [1071] too many relocations in section '.code_prog.o'"),
            std::string::npos);
  EXPECT_NE(text.find("Error [1070] too many line numbers in section '.code_prog.o'"),
            std::string::npos);
  EXPECT_EQ(get_error_count(), 2);
  const coff_section_t &code = section(".code_prog.o");
  // The errors do not stop the file: the code is there in full, 0x10000 words of 2 bytes, while
  // both counts are 0 and the function's line pointer is 0 with them.
  EXPECT_EQ(code.header.s_nreloc, 0);
  EXPECT_EQ(code.header.s_nlnno, 0);
  EXPECT_EQ(code.header.s_size, 0x20000u);
  EXPECT_EQ(coff_get32(aux("f") + COFF_X_LNNOPTR), 0u);
}

TEST_F(EmitterTest, FatalDiagnosticsWriteNoFile) {
  struct Row {
    const char *text;
    std::function<void()> build;
  };
  // Each builder runs on a fresh fixture and sets up just the one state its message is about.
  const std::vector<Row> rows = {
      {"Fatal [153] -internal- objFunctionBegin() - function 'twice' is multiply defined.",
       [this] {
         // define() gives the function its first definition; opening and closing its scopes a
         // second time then puts a second begin entry into the symbol table.
         sym_t *f = define(func("twice"), 1, 2, nullptr);
         sym_begin_function(f, 3, kFile);
         sym_begin_block(3, kFile);
         sym_end_block(4, kFile);
         sym_end_function(f, 4, kFile);
       }},
      {"Fatal [151] -internal- populateExternalReferences() - symbol 'hidden' is not an external "
       "reference.",
       [this] {
         // Created but not declared, so the writer first meets it through the address in p. It has
         // no entry by then, and its internal linkage keeps it from being taken as an external
         // one.
         sym_t *hidden = sym_create_symbol("hidden", chr(), INTERNAL_LINKAGE, STATIC);
         sym_t *p = global("p", pointer(chr()), SYM_INITIALIZED);
         address(p, hidden, 0, 1);
       }},
      {"Fatal [100] -internal- attempting relocation on NULL symbol",
       [this] {
         inst_t *ins = inst_create();
         ins->opcode = INST_MOVWF;
         // The operand claims to be a symbol and asks for a relocation, but its symbol pointer is
         // left unset.
         ins->operand[0].type = SYMBOL_OP;
         ins->operand[0].reloc_type = REL_FILE;
         define(func("f"), 1, 2, inst(ins, 1));
       }},
  };
  for (const Row &r : rows) {
    // The rows can't share a unit, since an aborted run leaves its tables half done. These calls
    // pair up with the framework's own: its SetUp came before the loop and its TearDown follows
    // the last row.
    TearDown();
    SetUp();
    r.build();
    testing::internal::CaptureStdout();
    // A fatal message leaves the writer by an exception; the captured text is fetched after it, so
    // the capture is closed on that path too.
    EXPECT_THROW(emit_write_object_file("prog.o"), compile_abort);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find(r.text), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists("prog.o"));
  }
}

TEST_F(EmitterTest, RecordsThatNeverReachTheWriter) {
  // Each case puts one record before the writer that breaks a rule it checks, and the check ends
  // the process with an internal error.
  const std::vector<std::function<void()>> cases = {
      [this] {  // a banking pseudo-instruction
        inst_t *ins = inst_create();
        ins->opcode = INST_BANKSEL;
        append_code(sym_get_default_code_section(), inst(ins, 1));
      },
      [this] {  // a label that nothing relocates against
        ocode_t *oc = label(sym_temp_label(1, kFile), 1);
        // Takes back the mark that label() has just set.
        oc->data.label.used_in_relocation = 0;
        append_code(sym_get_default_code_section(), oc);
      },
      [this] {  // an instruction charged to a file without .file entry
        append_code(sym_get_default_code_section(), inst(ivzk_NOP(), 1, "elsewhere.h"));
      },
      [] {  // a label in the master list
        sym_t *l = sym_temp_label(1, kFile);
        *static_cast<sym_t **>(list_append(master_symbol_list)) = l;
      },
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    TearDown();
    SetUp();
    cases[n]();
    // The writer runs in a child process, so the failed check doesn't end the test program; the
    // number names the case.
    EXPECT_DEATH(emit_write_object_file("prog.o"), kDeath) << n;
  }
}

}  // namespace
