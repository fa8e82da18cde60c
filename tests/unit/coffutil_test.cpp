// The object format: layout, writing byte for byte, reading back and printing.
#include "object/coffutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "capture_util.h"

namespace {

using capture_test::stdout_of;
using capture_test::with_file_size_limit;

// ---- Building images by hand --------------------------------------------------------------------

uint32_t add_string(Coff *img, const std::string &s) {
  // The table opens with its own four-byte length, so the first string lands at offset 4.
  // "/src/prog.c" takes 11 bytes and a terminator, which puts the next string at 16.
  if (img->strings.empty()) img->strings.assign(4, 0);
  const uint32_t offset = static_cast<uint32_t>(img->strings.size());
  img->strings.insert(img->strings.end(), s.begin(), s.end());
  img->strings.push_back(0);
  // The length counts itself and is renewed after each string, so the table is consistent whenever
  // a test stops adding.
  coff_set32(img->strings.data(), static_cast<uint32_t>(img->strings.size()));
  return offset;
}

// Fills an eight-byte name field. A name longer than in_place_max goes to the string table: the
// first four bytes stay zero and the last four hold its offset. The limit is a parameter because
// sections keep six characters in place and symbols seven.
void set_name(Coff *img, uint8_t *field, const std::string &name, size_t in_place_max) {
  std::memset(field, 0, 8);
  // Without this mark an empty name would be all zeros and read as a string table reference with
  // offset 0.
  if (name.empty()) {
    field[1] = 1;
  } else if (name.size() <= in_place_max) {
    std::memcpy(field, name.data(), name.size());
  } else {
    coff_set32(field + 4, add_string(img, name));
  }
}

// Appends a symbol entry; returns its index.
uint32_t add_symbol(Coff *img, const std::string &name, uint32_t value, int16_t scnum,
                    uint16_t type, uint8_t sclass, uint8_t numaux = 0) {
  // Auxiliary entries fill slots of the same size, so they count in the index: after ".file" and
  // its one auxiliary entry, "main" gets index 2. A caller that passes numaux must follow with
  // that many add_aux calls.
  const uint32_t index = static_cast<uint32_t>(img->symbols.size() / COFF_SYMENT_SIZE);
  img->symbols.resize(img->symbols.size() + COFF_SYMENT_SIZE);
  // The pointer stays good across set_name, which may grow the string table but not the symbols.
  uint8_t *e = &img->symbols[index * COFF_SYMENT_SIZE];
  set_name(img, e, name, 7);
  coff_set32(e + COFF_N_VALUE, value);
  coff_set16(e + COFF_N_SCNUM, static_cast<uint16_t>(scnum));
  coff_set16(e + COFF_N_TYPE, type);
  e[COFF_N_SCLASS] = sclass;
  e[COFF_N_NUMAUX] = numaux;
  img->filehdr.f_nsyms = index + 1;
  return index;
}

// Appends a zeroed auxiliary entry for the symbol added last. The pointer returned is good only
// until the next add_symbol or add_aux, which may move the symbol bytes.
uint8_t *add_aux(Coff *img) {
  img->symbols.resize(img->symbols.size() + COFF_SYMENT_SIZE);
  img->filehdr.f_nsyms = static_cast<uint32_t>(img->symbols.size() / COFF_SYMENT_SIZE);
  return &img->symbols[img->symbols.size() - COFF_SYMENT_SIZE];
}

// Appends a section and keeps f_nscns in step. Symbols refer to sections counting from 1, so the
// first one added here is section number 1. Finish with the returned reference before adding
// another section, which may move it.
coff_section_t &add_section(Coff *img, const std::string &name, int kind, uint32_t paddr,
                            int absolute) {
  img->sections.emplace_back();
  img->filehdr.f_nscns = static_cast<uint16_t>(img->sections.size());
  coff_section_t &s = img->sections.back();
  set_name(img, s.header.s_name, name, 6);
  set_scn_flags(&s.header, kind, absolute, 0, 0, 0);
  s.header.s_paddr = paddr;
  return s;
}

// Appends one 12-byte relocation and counts it in the header, so that bytes and count agree. The
// offset is signed and is stored in two's complement: -1 becomes the bytes ff ff.
void add_reloc(coff_section_t &s, uint32_t vaddr, uint32_t symndx, int16_t offset, uint16_t type) {
  uint8_t r[COFF_RELOC_SIZE] = {};
  coff_set32(r + COFF_R_VADDR, vaddr);
  coff_set32(r + COFF_R_SYMNDX, symndx);
  coff_set16(r + COFF_R_OFFSET, static_cast<uint16_t>(offset));
  coff_set16(r + COFF_R_TYPE, type);
  s.relocs.insert(s.relocs.end(), r, r + COFF_RELOC_SIZE);
  s.header.s_nreloc++;
}

// Appends one 16-byte line entry. fcnndx is the symbol index of the function the line belongs to;
// coff_preWrite matches it to find a function's first line.
void add_line(coff_section_t &s, uint32_t srcndx, uint16_t lnno, uint32_t paddr, uint32_t fcnndx) {
  uint8_t l[COFF_LINENO_SIZE] = {};
  coff_set32(l + COFF_L_SRCNDX, srcndx);
  coff_set16(l + COFF_L_LNNO, lnno);
  coff_set32(l + COFF_L_PADDR, paddr);
  coff_set32(l + COFF_L_FCNNDX, fcnndx);
  s.lines.insert(s.lines.end(), l, l + COFF_LINENO_SIZE);
  s.header.s_nlnno++;
}

// The time stamp differs from run to run, so it is starred out before dumps are compared.
std::string masked(std::string dump) {
  return std::regex_replace(dump, std::regex("f_timdat=[0-9]+"), "f_timdat=*");
}

std::string printed(const Coff *img) {
  testing::internal::CaptureStdout();
  coff_print(img);
  return masked(testing::internal::GetCapturedStdout());
}

// Two hex digits a byte, in file order. A range that runs past the end gives a shorter string,
// which then fails the comparison instead of reading out of bounds.
std::string hex(const std::vector<uint8_t> &bytes, size_t from, size_t n) {
  std::string out;
  char buf[4];
  for (size_t i = from; i < from + n && i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    out += buf;
  }
  return out;
}

// Gives each test an empty image and a directory of its own; the image's path points into that
// directory, and TearDown frees the one and deletes the other with whatever was written.
class CoffTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  Coff *img = nullptr;

  void SetUp() override {
    char tmpl[] = "/tmp/vrc-coff-XXXXXX";
    dir = mkdtemp(tmpl);
    img = coff_create();
    ASSERT_NE(img, nullptr);
    img->path = (dir / "prog.o").string();
  }
  void TearDown() override {
    coff_free(img);
    std::filesystem::remove_all(dir);
  }

  std::vector<uint8_t> file_bytes() const {
    std::ifstream in(img->path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Writes the image and reads it back; the dump of what was read.
  std::string round_trip() {
    // coff_preWrite fills in the file offsets in the headers and the functions' line pointers, so
    // it has to come before coff_write. It also makes the dump of img comparable with that of the
    // image read back.
    coff_preWrite(img);
    EXPECT_EQ(coff_write(img), 1);
    Coff *back = coff_read(img->path.c_str());
    EXPECT_NE(back, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the null case is left by
    // hand.
    if (back == nullptr) return std::string();
    std::string dump = printed(back);
    EXPECT_EQ(dump, printed(img)) << "what was read differs from what was written";
    coff_free(back);
    return dump;
  }

  // Code with relocations and lines at an absolute address, udata placed at an address with a
  // name in the string table, idata, an empty romdata section, and symbols of every kind of
  // name and several kinds of auxiliary entry.
  void build_sample() {
    // The two flags together make the 0xc000 of the dump, which the file holds as the bytes 00 c0.
    img->filehdr.f_flags = COFF_F_EXTENDED | COFF_F_GENERIC;
    img->opthdr.proc_type = 0x1a2b;
    img->opthdr.rom_width_bits = 8;
    img->opthdr.ram_width_bits = 8;

    uint8_t *aux = nullptr;
    add_symbol(img, ".file", 0, COFF_SCNUM_DEBUG, 0, COFF_C_FILE, 1);
    aux = add_aux(img);
    coff_set32(aux + COFF_X_OFFSET, add_string(img, "/src/prog.c"));
    // The base type sits in the low four bits and the first derivation in the two above them: a
    // function (2) returning int (4) is 0x24.
    add_symbol(img, "main", 0x200, 1, COFF_DT_FUNCTION << 4 | COFF_T_INT, COFF_C_EXTERNAL, 1);
    add_aux(img);
    add_symbol(img, ".bf", 0x200, 1, 0, COFF_C_FUNCTION, 1);
    aux = add_aux(img);
    coff_set16(aux + COFF_X_LNNO, 3);
    add_symbol(img, "helper", 0x206, 1, COFF_DT_FUNCTION << 4 | COFF_T_VOID, COFF_C_STATIC, 1);
    add_aux(img);

    coff_section_t &code = add_section(img, ".code", 1, 0x200, 1);
    // Six bytes from 0x200, so "helper" at 0x206 starts just past them. It gets no lines, and its
    // line pointer has to come out as zero.
    code.data = {0x12, 0x0e, 0x00, 0xec, 0x00, 0xf0};
    code.header.s_size = 6;
    // Both relocations name symbol 12, which is "ext", added last below; a symbol put in before it
    // would shift that index. The call takes two words, at bytes 2 and 4 of the section, and each
    // word has its own relocation.
    add_reloc(code, 2, 12, 0, REL_CALL);
    add_reloc(code, 4, 12, -1, REL_WORD2);
    // The first entry has function index 0 and the next two name "main", index 2. Its first line
    // is therefore the second entry, at 0xe4 + 16 = 0xf4, the x_lnnoptr expected in the dump.
    add_line(code, 0, 2, 0x200, 0);
    add_line(code, 0, 3, 0x202, 2);
    add_line(code, 0, 4, 0x204, 2);

    coff_section_t &udata = add_section(img, ".udata_prog.o", 3, 0x100, 1);
    // A size without data: the section takes no room in the file, and its s_scnptr stays 0.
    udata.header.s_size = 10;
    // Seven characters, the longest symbol name kept in place; "abcdefgh" below is one longer and
    // goes to the string table.
    add_symbol(img, "abcdefg", 0x100, 2, COFF_T_CHAR, COFF_C_EXTERNAL);

    coff_section_t &idata = add_section(img, ".idata", 2, 0, 0);
    idata.data = {0x05, 0x00};
    idata.header.s_size = 2;
    add_section(img, ".romdata", 4, 0, 0);

    // Two array levels (3 each) over int (4): 3 << 6 | 3 << 4 | 4 is 0xf4. The auxiliary entry
    // gives the dimensions 2 and 3 and a size of 12, two bytes an element.
    add_symbol(img, "abcdefgh", 0, 3, COFF_DT_ARRAY << 6 | COFF_DT_ARRAY << 4 | COFF_T_INT,
               COFF_C_STATIC, 1);
    aux = add_aux(img);
    coff_set16(aux + COFF_X_SIZE, 12);
    coff_set16(aux + COFF_X_DIMEN, 2);
    coff_set16(aux + COFF_X_DIMEN + 2, 3);
    add_symbol(img, "", 0x204, 1, 0, COFF_C_LABEL);
    add_symbol(img, "ext", 0, COFF_SCNUM_UNDEFINED, 0, COFF_C_EXTERNAL);
  }
};

// ---- Layout, bytes and the dump -----------------------------------------------------------------

TEST_F(CoffTest, SampleImageRoundTripsByteForByte) {
  build_sample();
  // Layout to expect: 20 bytes of file header, 16 of optional header and four section headers of
  // 40 put the raw data at 196, 0xc4. Eight data bytes lead to the relocations at 0xcc, two of 12
  // to the lines at 0xe4, three of 16 to the symbols at 0x114, and 13 of 18 to the string table at
  // 0x1fe.
  const std::string dump = round_trip();
  EXPECT_EQ(
      dump,
      "CoffFile: " + img->path +
          "\n"
          "f_magic=4660\n"
          "f_nscns=4\n"
          "f_timdat=*\n"
          "f_symptr=0x114\n"
          "f_nsyms=13\n"
          "f_opthdr=16\n"
          "f_flags=0xc000\n"
          "magic=0\n"
          "vstamp=0\n"
          "proc_type=0x1a2b\n"
          "rom_width_bits=8\n"
          "ram_width_bits=8\n"
          "Section[1]: .code\n"
          "s_paddr=0x200\n"
          "s_vaddr=0x0\n"
          "s_size=6\n"
          "s_scnptr=0xc4\n"
          "s_relptr=0xcc\n"
          "s_lnnoptr=0xe4\n"
          "s_nreloc=2\n"
          "s_nlnno=3\n"
          "s_flags=0x1020\n"
          "120e00ec 00f0\n"
          "Reloc[0]: r_vaddr=0x2 r_symndx=12 r_offset=0 r_type=1\n"
          "Reloc[1]: r_vaddr=0x4 r_symndx=12 r_offset=-1 r_type=14\n"
          "Line[0]: l_srcndx=0 l_lnno=2 l_paddr=0x200 l_flags=0 l_fcnndx=0\n"
          "Line[1]: l_srcndx=0 l_lnno=3 l_paddr=0x202 l_flags=0 l_fcnndx=2\n"
          "Line[2]: l_srcndx=0 l_lnno=4 l_paddr=0x204 l_flags=0 l_fcnndx=2\n"
          "Section[2]: .udata_prog.o\n"
          "s_paddr=0x100\n"
          "s_vaddr=0x0\n"
          "s_size=10\n"
          "s_scnptr=0x0\n"
          "s_relptr=0x0\n"
          "s_lnnoptr=0x0\n"
          "s_nreloc=0\n"
          "s_nlnno=0\n"
          "s_flags=0x1080\n"
          "Section[3]: .idata\n"
          "s_paddr=0x0\n"
          "s_vaddr=0x0\n"
          "s_size=2\n"
          "s_scnptr=0xca\n"
          "s_relptr=0x0\n"
          "s_lnnoptr=0x0\n"
          "s_nreloc=0\n"
          "s_nlnno=0\n"
          "s_flags=0x40\n"
          "0500\n"
          "Section[4]: .romdata\n"
          "s_paddr=0x0\n"
          "s_vaddr=0x0\n"
          "s_size=0\n"
          "s_scnptr=0x0\n"
          "s_relptr=0x0\n"
          "s_lnnoptr=0x0\n"
          "s_nreloc=0\n"
          "s_nlnno=0\n"
          "s_flags=0x100\n"
          "Symbol Table:\n"
          "Index[0]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1\n"
          "Index[1]= aux file: x_offset=4 (/src/prog.c) x_incline=0 x_flag=0\n"
          "Index[2]= 'main' n_value=0x200 n_scnum=1 n_type=0x24 n_sclass=2 n_numaux=1\n"
          "Index[3]= aux function: x_tagndx=0 x_size=0 x_lnnoptr=0xf4 x_endndx=0 x_actscnum=0\n"
          "Index[4]= '.bf' n_value=0x200 n_scnum=1 n_type=0x0 n_sclass=101 n_numaux=1\n"
          "Index[5]= aux begin: x_srcndx=0 x_lnno=3 x_endndx=0\n"
          "Index[6]= 'helper' n_value=0x206 n_scnum=1 n_type=0x21 n_sclass=3 n_numaux=1\n"
          "Index[7]= aux function: x_tagndx=0 x_size=0 x_lnnoptr=0x0 x_endndx=0 x_actscnum=0\n"
          "Index[8]= 'abcdefg' n_value=0x100 n_scnum=2 n_type=0x2 n_sclass=2 n_numaux=0\n"
          "Index[9]= 'abcdefgh' n_value=0x0 n_scnum=3 n_type=0xf4 n_sclass=3 n_numaux=1\n"
          "Index[10]= aux array: x_tagndx=0 x_lnno=0 x_size=12 x_dimen=2,3,0,0\n"
          "Index[11]= '' n_value=0x204 n_scnum=1 n_type=0x0 n_sclass=6 n_numaux=0\n"
          "Index[12]= 'ext' n_value=0x0 n_scnum=0 n_type=0x0 n_sclass=2 n_numaux=0\n"
          "String Table:\n"
          "Offset[4]= /src/prog.c\n"
          "Offset[16]= .udata_prog.o\n"
          "Offset[30]= .romdata\n"
          "Offset[39]= abcdefgh\n");

  // The bytes themselves: headers, a name through the string table, an empty name, the end.
  const std::vector<uint8_t> b = file_bytes();
  // The string table starts at 510 and is 48 bytes long, which makes 558.
  ASSERT_EQ(b.size(), 558u);
  // Numbers are stored low byte first: magic 0x1234, then four sections. The next four bytes are
  // the time stamp and are skipped.
  EXPECT_EQ(hex(b, 0, 4), "34120400");
  // From f_symptr through the end of the optional header: symbols at 0x114, 13 of them, 16 bytes
  // of optional header, the flags, then magic and vstamp as zeros, proc_type and the two widths.
  EXPECT_EQ(hex(b, 8, 28),
            "140100000d0000001000"
            "00c0"
            "00000000"
            "2b1a0000"
            "08000000"
            "08000000");
  EXPECT_EQ(hex(b, 36, 8), "2e636f6465000000");  // ".code" in place
  // Section headers start at 36 and are 40 bytes apart, so this is the second one. Its name is
  // four zeros and the offset 16 of ".udata_prog.o", and its flags are 0x1080.
  EXPECT_EQ(hex(b, 76, 40),
            "0000000010000000"
            "00010000"
            "00000000"
            "0a000000"
            "00000000"
            "00000000"
            "00000000"
            "0000"
            "0000"
            "80100000");
  EXPECT_EQ(hex(b, 116, 8), "2e69646174610000");  // ".idata": six characters stay in place
  EXPECT_EQ(hex(b, 156, 8), "000000001e000000");  // ".romdata": seven and more do not
  // The six code bytes and the two of ".idata" lie side by side, as ".udata_prog.o" between them
  // has no data.
  EXPECT_EQ(hex(b, 0xc4, 8), "120e00ec00f00500");
  // The second relocation: byte 4, symbol 12, offset -1, type 14.
  EXPECT_EQ(hex(b, 0xcc + 12, 12),
            "04000000"
            "0c000000"
            "ffff"
            "0e00");
  EXPECT_EQ(hex(b, 0xe4 + 16, 16),
            "00000000"
            "0300"
            "02020000"
            "0000"
            "02000000");
  // Entry 8, "abcdefg": a name of seven characters and a zero, value 0x100, section 2, type 2,
  // class 2, no auxiliary entry.
  EXPECT_EQ(hex(b, 0x114 + 8 * 18, 18),
            "6162636465666700"
            "00010000"
            "0200"
            "0200"
            "02"
            "00");
  // Offset 0x27 is 39, where "abcdefgh" starts in the string table.
  EXPECT_EQ(hex(b, 0x114 + 9 * 18, 8), "0000000027000000");
  EXPECT_EQ(hex(b, 0x114 + 11 * 18, 8), "0001000000000000");  // empty name
  // The length 0x30, 48, includes its own four bytes; the file then ends with the terminator of
  // the last string.
  EXPECT_EQ(hex(b, 0x1fe, 4), "30000000");
  EXPECT_EQ(b.back(), 0);
}

TEST_F(CoffTest, NoSymbolsStillEndsWithTheStringTableLength) {
  coff_section_t &s = add_section(img, ".code", 1, 0, 0);
  s.data = {0x00, 0x00};
  s.header.s_size = 2;
  // A table without strings is still four bytes long and holds the length 4.
  img->strings = {4, 0, 0, 0};
  coff_preWrite(img);
  EXPECT_EQ(img->filehdr.f_symptr, 0u);
  EXPECT_EQ(img->filehdr.f_nsyms, 0u);
  ASSERT_EQ(coff_write(img), 1);
  const std::vector<uint8_t> b = file_bytes();
  // File header, optional header, one section header, two data bytes and the string table length:
  // 82 bytes.
  ASSERT_EQ(b.size(), 20u + 16 + 40 + 2 + 4);
  EXPECT_EQ(hex(b, b.size() - 4, 4), "04000000");
  Coff *back = coff_read(img->path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->strings, img->strings);
  EXPECT_EQ(back->sections[0].data, s.data);
  coff_free(back);
}

TEST_F(CoffTest, NameLengthsAtTheLimits) {
  struct Row {
    std::string name;
    bool in_place;
  };
  // "abcdefg" is too long for a section name but still fits a symbol in the second loop. The field
  // is looked at directly as well as through the name getter, since the getter gives the same text
  // for either form.
  for (const Row &row : {Row{"abcdef", true}, Row{"abcdefg", false}, Row{"", true}}) {
    add_section(img, row.name, 1, 0, 0);
    const uint8_t *n = img->sections.back().header.s_name;
    EXPECT_EQ(coff_get32(n) != 0 || n[1] != 0, row.in_place) << row.name;
    EXPECT_EQ(coff_section_name(img, &img->sections.back().header), row.name);
  }
  for (const Row &row : {Row{"abcdefg", true}, Row{"abcdefgh", false}, Row{"", true}}) {
    const uint32_t i = add_symbol(img, row.name, 0, 0, 0, COFF_C_EXTERNAL);
    const uint8_t *e = &img->symbols[i * COFF_SYMENT_SIZE];
    EXPECT_EQ(coff_get32(e) != 0, row.in_place) << row.name;
    EXPECT_EQ(coff_symbol_name(img, e), row.name);
  }
  // An empty name is a zero byte and a one, so its first four bytes are never all zero.
  const uint8_t *empty = &img->symbols[2 * COFF_SYMENT_SIZE];
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(empty[1], 1);
}

TEST_F(CoffTest, FunctionLinePointersFollowTheirSection) {
  // Section 2 holds the lines: the pointer is that section's lines plus the first match.
  add_section(img, "a", 1, 0, 0);
  coff_section_t &a = img->sections.back();
  // No symbol here has index 9, nor 5 as used in the next section, so these lines match no
  // function until one is patched.
  add_line(a, 0, 1, 0, 9);
  add_section(img, "b", 1, 0, 0);
  coff_section_t &b = img->sections.back();
  add_line(b, 0, 1, 0, 5);
  add_line(b, 0, 2, 0, 5);
  add_line(b, 0, 3, 2, 5);
  const uint32_t f =
      add_symbol(img, "f", 0, 2, COFF_DT_FUNCTION << 4 | COFF_T_INT, COFF_C_EXTERNAL, 1);
  add_aux(img);
  // Patch l_fcnndx of b's third line to f.
  coff_set32(&b.lines[2 * COFF_LINENO_SIZE + COFF_L_FCNNDX], f);
  // "g" lies in section 1, whose only line names index 9, so its pointer has to stay 0.
  const uint32_t g =
      add_symbol(img, "g", 0, 1, COFF_DT_FUNCTION << 4 | COFF_T_INT, COFF_C_EXTERNAL, 1);
  add_aux(img);
  coff_preWrite(img);
  const uint32_t lines_b = img->sections[1].header.s_lnnoptr;
  // Section "a" has one line of 16 bytes, so the lines of "b" start 16 further on. The patched
  // line is the third of "b", 2 * 16 = 32 past that start.
  EXPECT_EQ(img->sections[0].header.s_lnnoptr + 16, lines_b);
  EXPECT_EQ(coff_get32(&img->symbols[(f + 1) * COFF_SYMENT_SIZE + COFF_X_LNNOPTR]), lines_b + 32);
  EXPECT_EQ(coff_get32(&img->symbols[(g + 1) * COFF_SYMENT_SIZE + COFF_X_LNNOPTR]), 0u);
}

// Functions sharing a section each point at their own first line there, whatever lies between;
// a line of another section naming one is not its, and one without lines points nowhere.
TEST_F(CoffTest, FunctionsSharingASectionEachFindTheirFirstLine) {
  add_section(img, "a", 1, 0, 0);
  add_section(img, "b", 1, 0, 0);
  std::vector<uint32_t> fn;
  // With one auxiliary entry each, the five functions get the indices 0, 2, 4, 6 and 8. They are
  // all in section 2.
  for (int k = 0; k < 5; ++k) {
    fn.push_back(add_symbol(img, "f" + std::to_string(k), 0, 2, COFF_DT_FUNCTION << 4 | COFF_T_INT,
                            COFF_C_EXTERNAL, 1));
    add_aux(img);
  }
  // A decoy in section 1: taking it as the first line of f1 would give a pointer into the wrong
  // section.
  add_line(img->sections[0], 0, 1, 0, fn[1]);
  // In this order f0 comes first at position 0, f2 at 2, f1 at 3 and f3 at 5, which is the table
  // below read by function number. f4 has no line.
  for (int k : {0, 0, 2, 1, 2, 3, 0, 3}) add_line(img->sections[1], 0, 1, 0, fn[static_cast<size_t>(k)]);
  coff_preWrite(img);
  const uint32_t lines_b = img->sections[1].header.s_lnnoptr;
  const uint32_t first[] = {0, 3, 2, 5};
  for (size_t k = 0; k < 4; ++k)
    EXPECT_EQ(coff_get32(&img->symbols[(fn[k] + 1) * COFF_SYMENT_SIZE + COFF_X_LNNOPTR]),
              lines_b + COFF_LINENO_SIZE * first[k]) << k;
  EXPECT_EQ(coff_get32(&img->symbols[(fn[4] + 1) * COFF_SYMENT_SIZE + COFF_X_LNNOPTR]), 0u);
}

// ---- Flags and predicates -----------------------------------------------------------------------

TEST(CoffFlags, SectionKindsAndAttributes) {
  struct Row {
    int kind, absolute, shared, overlay, access;
    uint32_t flags;
  };
  // Kinds 1 to 5 are the bits 0x20, 0x40, 0x80, 0x100 and 0x10000; absolute, shared, overlay and
  // access add 0x1000, 0x2000, 0x4000 and 0x8000. The last row has all four on kind 3: 0x80 +
  // 0xf000 = 0xf080.
  const Row rows[] = {
      {1, 0, 0, 0, 0, 0x20},   {2, 1, 0, 0, 0, 0x1040},  {3, 0, 1, 0, 0, 0x2080},
      {4, 0, 0, 1, 0, 0x4100}, {5, 0, 0, 0, 1, 0x18000}, {3, 1, 1, 1, 1, 0xf080},
  };
  for (const Row &r : rows) {
    coff_scnhdr_t h{};
    set_scn_flags(&h, r.kind, r.absolute, r.shared, r.overlay, r.access);
    EXPECT_EQ(h.s_flags, r.flags) << r.kind;
    EXPECT_EQ(getScnType(&h), r.kind);
    EXPECT_EQ(isScnAbs(&h), r.absolute);
    EXPECT_EQ(isScnShared(&h), r.shared);
    EXPECT_EQ(isScnOverlay(&h), r.overlay);
    // Follows the kind alone: the last row sets the access bit on kind 3 and still answers 0.
    EXPECT_EQ(isScnActRec(&h), r.kind == 5 ? 1 : 0);
  }
  coff_scnhdr_t none{};
  EXPECT_EQ(getScnType(&none), 0);
}

TEST(CoffFlags, FileHeaderPredicates) {
  Coff img;
  // Relocations, line numbers and local symbols count as present with no flag of their own set.
  // The value 0x0087 below turns the three answers to false and makes the file executable.
  img.filehdr.f_flags = COFF_F_EXTENDED;
  EXPECT_TRUE(coff_hasRelocation(&img) && coff_hasLineNumbers(&img) && coff_hasLocalSymbols(&img));
  EXPECT_FALSE(coff_isExecutable(&img));
  img.filehdr.f_flags = 0x0087;
  EXPECT_FALSE(coff_hasRelocation(&img) || coff_hasLineNumbers(&img) || coff_hasLocalSymbols(&img));
  EXPECT_TRUE(coff_isExecutable(&img));
}

TEST(CoffPredicates, AuxiliaryKindFollowsTheTestOrder) {
  struct Row {
    const char *name;
    uint16_t type;
    uint8_t sclass, numaux;
    int kind;
  };
  // Derivations take two bits each from bit 4 upwards, so the sixth level is at 4 + 5 * 2 = 14,
  // the shift used for the array in row "a".
  const uint16_t fn = COFF_DT_FUNCTION << 4, ary = COFF_DT_ARRAY << 4;
  const Row rows[] = {
      {".file", 0, COFF_C_FILE, 1, COFF_AUX_FILE},
      {".file", 0, COFF_C_FILE, 0, COFF_AUX_NONE},  // no auxiliary entry: none
      {".eos", 0, COFF_C_END_OF_STRUCT, 1, COFF_AUX_END_OF_STRUCT},
      {"bits", ary, COFF_C_BITFIELD, 1, COFF_AUX_BITFIELD},  // class before array
      {"a", static_cast<uint16_t>(COFF_DT_POINTER << 4 | COFF_DT_ARRAY << 14), COFF_C_STATIC, 1,
       COFF_AUX_ARRAY},  // an array at the sixth level still counts
      {"f", static_cast<uint16_t>(fn | COFF_T_INT), COFF_C_EXTERNAL, 1, COFF_AUX_FUNCTION},
      {"pf", static_cast<uint16_t>(COFF_DT_POINTER << 4 | COFF_DT_FUNCTION << 6), COFF_C_STATIC, 1,
       COFF_AUX_NONE},  // a pointer to a function is not a function
      {".bf", 0, COFF_C_FUNCTION, 1, COFF_AUX_BEGIN},
      {".ef", 0, COFF_C_FUNCTION, 1, COFF_AUX_END},
      {".bb", 0, COFF_C_BLOCK, 1, COFF_AUX_BEGIN},
      {".eb", 0, COFF_C_BLOCK, 1, COFF_AUX_END},
      {"s", COFF_T_STRUCT, COFF_C_STRUCT_TAG, 1, COFF_AUX_TAG},
      {"u", COFF_T_UNION, COFF_C_UNION_TAG, 1, COFF_AUX_TAG},
      {"e", COFF_T_ENUM, COFF_C_ENUM_TAG, 1, COFF_AUX_TAG},
      {"v", COFF_T_UNION, COFF_C_EXTERNAL, 1, COFF_AUX_VARIABLE},
      {"w", static_cast<uint16_t>(COFF_DT_POINTER << 4 | COFF_T_STRUCT), COFF_C_STATIC, 1,
       COFF_AUX_VARIABLE},
      {".text", 0, COFF_C_SECTION, 1, COFF_AUX_SECTION},
      {"x", COFF_T_INT, COFF_C_EXTERNAL, 1, COFF_AUX_NONE},
  };
  for (const Row &r : rows) {
    // coff_has_aux gets the entry alone, without an image, so the names have to fit in place; the
    // zeroed bytes after a name end it.
    uint8_t e[COFF_SYMENT_SIZE] = {};
    std::memcpy(e, r.name, std::strlen(r.name));
    coff_set16(e + COFF_N_TYPE, r.type);
    e[COFF_N_SCLASS] = r.sclass;
    e[COFF_N_NUMAUX] = r.numaux;
    EXPECT_EQ(coff_has_aux(e), r.kind) << r.name;
  }
}

TEST(CoffPredicates, SymbolClasses) {
  struct Row {
    int16_t scnum;
    uint8_t sclass;
    uint16_t type;
    int relocatable, tag, sue_var, section;
  };
  // An external symbol is relocatable in section 1 but not when its section is 0, undefined. A
  // section symbol is not relocatable even in section 1, and a struct tag counts both as a tag and
  // as a struct, union or enum type.
  const Row rows[] = {
      {1, COFF_C_EXTERNAL, COFF_T_INT, 1, 0, 0, 0},
      {0, COFF_C_EXTERNAL, COFF_T_INT, 0, 0, 0, 0},
      {2, COFF_C_LABEL, 0, 1, 0, 0, 0},
      {1, COFF_C_BLOCK, 0, 1, 0, 0, 0},
      {1, COFF_C_FUNCTION, 0, 1, 0, 0, 0},
      {-1, COFF_C_AUTO, COFF_T_ENUM, 0, 0, 1, 0},
      {-2, COFF_C_STRUCT_TAG, COFF_T_STRUCT, 0, 1, 1, 0},
      {1, COFF_C_SECTION, 0, 0, 0, 0, 1},
  };
  for (const Row &r : rows) {
    uint8_t e[COFF_SYMENT_SIZE] = {};
    coff_set16(e + COFF_N_SCNUM, static_cast<uint16_t>(r.scnum));
    coff_set16(e + COFF_N_TYPE, r.type);
    e[COFF_N_SCLASS] = r.sclass;
    EXPECT_EQ(coff_isRelocatable(e), r.relocatable) << int(r.sclass);
    EXPECT_EQ(coff_is_tag(e), r.tag) << int(r.sclass);
    EXPECT_EQ(coff_is_sue_var(e), r.sue_var) << int(r.sclass);
    EXPECT_EQ(coff_isScn(e), r.section) << int(r.sclass);
  }
}

// ---- Failures -----------------------------------------------------------------------------------

TEST_F(CoffTest, UnwritableDirectoryFailsQuietly) {
  build_sample();
  img->path = (dir / "missing" / "prog.o").string();
  coff_preWrite(img);
  testing::internal::CaptureStdout();
  const int result = coff_write(img);
  // errno is copied at once, as ending the capture may change it. A failed open prints nothing and
  // leaves the reason to the caller in errno, unlike a failed write.
  const int err = errno;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(err, ENOENT);
}

// A write that runs out of room names the part it was writing and leaves no partial file.
TEST_F(CoffTest, FailedWriteLeavesNoPartialFile) {
  build_sample();
  coff_preWrite(img);
  struct Row {
    rlim_t limit;
    const char *part;
  };
  // Each limit falls inside the part it names. The parts of the sample end at 20, 36, 196, 204,
  // 228, 276, 510 and 558, so a limit of 210 stops the write among the relocations, which run from
  // 204 to 228.
  const Row rows[] = {
      {10, "file header"},   {30, "optional file header"}, {100, "section header"},
      {200, "raw data"},     {210, "relocation entries"},  {240, "line numbers"},
      {300, "symbol table"}, {520, "string table"},
  };
  for (const Row &r : rows) {
    // The -1 shows up if the code did not run at all, as when stdout_of gets no pipe.
    int result = -1, err = 0;
    // The capture of googletest goes through a temporary file, which the size limit would cut
    // short as well.
    const std::string out = stdout_of([&] {
      with_file_size_limit(r.limit, [&] {
        result = coff_write(img);
        // Saved before the limit and the signal handler are put back, since those calls may set
        // errno too.
        err = errno;
      });
    });
    EXPECT_EQ(result, 0) << r.part;
    // EFBIG is seen because the helper ignores SIGXFSZ; by default that signal would end the test
    // program.
    EXPECT_EQ(err, EFBIG) << r.part;
    EXPECT_EQ(out, "File '" + img->path + "' could not write COFF " + r.part + ".\n");
    EXPECT_FALSE(std::filesystem::exists(img->path)) << r.part;
  }
}

// Only a regular file is removed after a failure: a path that leads to a device stays.
TEST_F(CoffTest, FailedWriteToADeviceKeepsThePath) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  build_sample();
  coff_preWrite(img);
  // Opening the link succeeds and writing to the device fails with ENOSPC, so the failure comes
  // from the write and is reported for the first part.
  std::filesystem::create_symlink("/dev/full", img->path);
  testing::internal::CaptureStdout();
  const int result = coff_write(img);
  const int err = errno;
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "File '" + img->path + "' could not write COFF file header.\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(err, ENOSPC);
  // is_symlink looks at the link itself, not at the device it leads to.
  EXPECT_TRUE(std::filesystem::is_symlink(img->path));
}

TEST_F(CoffTest, ReaderRefusesWhatIsNotAnObject) {
  build_sample();
  coff_preWrite(img);
  ASSERT_EQ(coff_write(img), 1);
  const std::vector<uint8_t> good = file_bytes();
  const std::string path = (dir / "bad.o").string();
  // Replaces the whole file on each call, so nothing of the previous row is left behind.
  auto write = [&](std::vector<uint8_t> bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  struct Row {
    std::vector<uint8_t> bytes;
    const char *text;
  };
  std::vector<uint8_t> bad_magic = good, no_opthdr = good;
  // Byte 0 is the low byte of the magic, which becomes 0x1235. Byte 16 is the low byte of
  // f_opthdr, whose 16 becomes 0.
  bad_magic[0] = 0x35;
  no_opthdr[16] = 0;
  // The cut files end inside the part named: 3 of 20 header bytes, 30 where the optional header
  // runs to 36, two of the four length bytes at 0x1fe, and one byte short of the 48 the string
  // table announces.
  const Row rows[] = {
      {{0x34, 0x12, 0x00}, "File '%s', could not read COFF file header.\n"},
      {bad_magic, "File '%s', does not appear to be a valid COFF file.\n"},
      {no_opthdr, "File '%s', missing COFF optional file header.\n"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 30),
       "File '%s', could not read COFF optional file header.\n"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 0x1fe + 2),
       "File '%s', could not read COFF string table length.\n"},
      {std::vector<uint8_t>(good.begin(), good.end() - 1),
       "File '%s', could not read COFF string table.\n"},
  };
  for (const Row &r : rows) {
    write(r.bytes);
    testing::internal::CaptureStdout();
    Coff *back = coff_read(path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(back, nullptr);
    // On the expected path this passes null, so coff_free has to accept it.
    coff_free(back);
    char expected[512];
    // The row's text is a printf format, because the path is known only once the directory has
    // been made.
    std::snprintf(expected, sizeof expected, r.text, path.c_str());
    EXPECT_EQ(out, expected);
  }
  // A file that cannot be opened for reading is reported on standard output, while coff_write
  // stays silent in that case.
  testing::internal::CaptureStdout();
  EXPECT_EQ(coff_read((dir / "absent.o").c_str()), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Could not open file '" + (dir / "absent.o").string() + "'.\n");
}

}  // namespace
