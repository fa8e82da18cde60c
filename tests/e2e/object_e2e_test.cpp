// The object file, the -s listing and the optimizer stage of whole compilations: C files are
// compiled by the real program and their object files read back through the object printer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Small C programs are compiled by the real compiler in scratch directories, and the results are
// compared as text: messages, listing, block dump and printed object file. A test calls compile,
// checks the status, then hands the same scratch_dir to dump, which prints the t.o left there and
// masks what depends on the run; lines_between, index_of and entry_line cut parts out of that
// text. raw_entry and call_entries bypass the printer and read symbol-table bytes from t.o, so
// they too need a successful compile first. The program named here is compile's default; tests of
// the non-extended one pass its name.
const std::string ext = "vrcvzk-extended";

// The compiler keeps its records until it exits; leaks are not what these tests look at.
const std::vector<std::string> no_leak_check{"ASAN_OPTIONS=detect_leaks=0"};

// Works on its own copy of the text, which it returns. `from` must not be empty: an empty string
// is found at any position, the end included, so the loop would not finish.
std::string replace_all(std::string text, const std::string &from, const std::string &to) {
  // The search resumes behind the text just inserted, so a `to` that contains `from` is not
  // replaced a second time.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Leaves t.c, and after a successful run t.o, in dir, where dump and raw_entry look for them by
// name. Nothing is checked here; the caller has to test the returned status. A second call with
// the same dir overwrites t.c but does not itself clear the earlier outputs.
run_result compile(const scratch_dir &dir, const std::string &source,
                   std::vector<std::string> options = {}, const std::string &compiler = ext) {
  // The fixed name t.c shows up throughout the expected texts: in section names such as
  // .udata_t.o, in messages and in the .file entry.
  dir.write("t.c", source);
  std::vector<std::string> args{program(compiler)};
  // Options stand between the program and the source name; one that takes a value, such as -p or
  // -fo, is passed as two elements.
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("t.c");
  // The program runs inside the scratch directory, so the relative names t.c and inc/h.h resolve
  // there. Messages still show the full path, which is why tests compare them with
  // dir.file("t.c").
  return run_in(dir.path, args, no_leak_check);
}

// The printed object file with what varies from run to run taken out: the time stamp, and the
// scratch directory in paths, written "DIR". String-table offsets are given as they are with
// "DIR" in place of the directory, so that the text does not depend on where the test runs.
std::string dump(const scratch_dir &dir, const std::string &object = "t.o") {
  // The printer runs in the scratch directory as well, so its first line reads "CoffFile: t.o"
  // without a path that would need masking.
  run_result r = run_in(dir.path, {program("coffdump"), object}, no_leak_check);
  // A failure becomes the returned text, so that the caller's comparison fails and shows the
  // reason, instead of comparing an empty string.
  if (r.status != 0) return "coffdump failed: " + r.out + r.err;
  std::string text = std::regex_replace(r.out, std::regex("f_timdat=\\d+"), "f_timdat=*");

  // Offsets of the strings once the directory is masked, by their offsets in the file.
  std::map<std::string, std::string> offset;
  // Matches the rows of the printed string table: the first group is the offset in the file, the
  // second the string itself, directory still unmasked.
  static const std::regex row(R"(^Offset\[(\d+)\]= (.*)$)");
  // Two passes are needed because x_offset in the symbol table is printed before the string table
  // that tells what the offset stands for.
  std::istringstream in(text);
  // A COFF string table begins with a four-byte length, so the first string has offset 4.
  unsigned next = 4;
  // Renumbers the strings in the order printed, each taking its length and a closing zero byte:
  // .udata_t.o at 4 has 10 characters, so .idata_t.o follows at 4 + 10 + 1 = 15. The count assumes
  // that the strings lie one behind the other without gaps.
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    // Lines of other kinds, which make up the larger part of the dump, are passed over.
    if (!std::regex_match(line, m, row)) continue;
    // The length that counts is the masked one: "DIR/t.c" takes 8 bytes wherever the test runs, so
    // the string after it moves from 49 to 57.
    std::string s = replace_all(m[2].str(), dir.path, "DIR");
    // Keyed by the old offset as text, the form in which the second pass meets it.
    offset[m[1]] = std::to_string(next);
    next += static_cast<unsigned>(s.size()) + 1;
  }
  std::string out;
  // Reads the same text again, now that the map is complete.
  std::istringstream again(text);
  // Covers both places where an offset is printed: the string table's own rows and the x_offset of
  // a .file entry's auxiliary entry.
  static const std::regex ref(R"((Offset\[|x_offset=)(\d+))");
  for (std::string line; std::getline(again, line);) {
    std::smatch m;
    // An offset without an entry in the map is left as printed. The new line is put together from
    // the match before it is assigned, since m points into the old one.
    if (std::regex_search(line, m, ref) && offset.count(m[2]))
      line = m.prefix().str() + m[1].str() + offset[m[2]] + m.suffix().str();
    // The directory is masked after the offset has been replaced; every line, the last one
    // included, gets a line feed, as the expected texts have.
    out += replace_all(line, dir.path, "DIR") + "\n";
  }
  return out;
}

// The lines of text from the one that starts with `from` up to the one before the line that
// starts with `to` (to the end when `to` is empty).
std::string lines_between(const std::string &text, const std::string &from, const std::string &to) {
  // The line feed in front ties the match to the start of a line, so that text in the middle of a
  // line does not count.
  size_t begin = text.find("\n" + from);
  // The first line of the text has no line feed before it and is tried separately, when no later
  // line matches. Otherwise the 1 steps over the line feed, and begin is the first character of
  // the line.
  begin = begin == std::string::npos ? (text.rfind(from, 0) == 0 ? 0 : std::string::npos) : begin + 1;
  // The marker makes a missing line visible in the failure message.
  if (begin == std::string::npos) return "<no " + from + ">";
  // Searching from begin finds the first `to` line after the start, not one that stands before it.
  size_t end = to.empty() ? std::string::npos : text.find("\n" + to, begin);
  // The line feed before the `to` line is kept, so the result ends with a complete line. When `to`
  // is missing, the rest of the text is returned.
  return text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

// ---- Data, sections and debugging entries ---------------------------------------------------

// Data of every width, an array, program-memory data with and without initializer, an
// initialized pointer, a struct with bit-fields, and a function written in in-line assembly.
const char *const kDataSource =
    "char c = 5;\n"
    "int i = 0x1234;\n"
    "short long sl = 0x123456;\n"
    "long l = 0x12345678;\n"
    "unsigned char uc;\n"
    "float f = 1.0;\n"
    "int arr[3] = {1, 2, 3};\n"
    "rom char rc[3];\n"
    "rom char rs[] = \"ab\";\n"
    "char *p = &c;\n"
    "struct S { int a; char b : 3; char c : 2; } s;\n"
    "void asmf(void)\n"
    "{\n"
    "  _asm\n"
    "    movlw 5\n"
    "    movwf c, 1\n"
    "  _endasm\n"
    "}\n";

// Checks the whole dump of one program. The file offsets follow from one another and are the
// quickest check of a changed expectation: data at 0xec + 22, + 6 and + 6 bytes gives 0x10e, two
// relocations of 12 bytes give 0x126, one more gives 0x132, and three line entries of 16 bytes
// give the symbol table at 0x162.
TEST(ObjectFile, DataOfEveryWidthAndAnInlineAssemblyFunction) {
  scratch_dir dir;
  // Taken before the compiler starts, as the lower bound for the time stamp.
  const long long before = static_cast<long long>(std::time(nullptr));
  // No options: the extended program with its default settings.
  run_result r = compile(dir, kDataSource);
  // Without an object file the remaining checks would just repeat the same failure.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The time of writing, which the dump below masks.
  std::smatch m;
  // Kept in a variable because the match below refers to its characters and must not outlive them.
  const std::string raw = run_in(dir.path, {program("coffdump"), "t.o"}, no_leak_check).out;
  // m[1] is converted to a number next, which needs the match to exist.
  ASSERT_TRUE(std::regex_search(raw, m, std::regex("f_timdat=(\\d+)")));
  // Both bounds are inclusive: the stamp counts whole seconds, and the compilation may start and
  // end within the same one.
  EXPECT_GE(std::stoll(m[1]), before);
  EXPECT_LE(std::stoll(m[1]), static_cast<long long>(std::time(nullptr)));

  // The 22 bytes of .idata are the initializers in source order, low byte first: 05 for c, 3412
  // for i, 563412 for sl, 78563412 for l, 0000803f for f, then the three ints and two zero bytes
  // for p, which its two relocations against symbol 2 fill in. In .romdata, rc without initializer
  // takes three zero bytes ahead of "ab". Bit-field values are bit positions in the struct: b at
  // 16, behind the two-byte int, and c at 16 + 3 = 0x13.
  EXPECT_EQ(dump(dir),
            R"(CoffFile: t.o
f_magic=4660
f_nscns=5
f_timdat=*
f_symptr=0x162
f_nsyms=38
f_opthdr=16
f_flags=0xc000
magic=0
vstamp=0
proc_type=0x512f
rom_width_bits=8
ram_width_bits=8
Section[1]: .udata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=4
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x80
Section[2]: .idata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=22
s_scnptr=0xec
s_relptr=0x10e
s_lnnoptr=0x0
s_nreloc=2
s_nlnno=0
s_flags=0x40
05341256 34127856 34120000 803f0100 02000300 0000
Reloc[0]: r_vaddr=0x14 r_symndx=2 r_offset=0 r_type=4
Reloc[1]: r_vaddr=0x15 r_symndx=2 r_offset=0 r_type=3
Section[3]: .romdata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=6
s_scnptr=0x102
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x100
00000061 6200
Section[4]: .code_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=6
s_scnptr=0x108
s_relptr=0x126
s_lnnoptr=0x132
s_nreloc=1
s_nlnno=3
s_flags=0x20
050e006f 1200
Reloc[0]: r_vaddr=0x2 r_symndx=2 r_offset=0 r_type=10
Line[0]: l_srcndx=0 l_lnno=15 l_paddr=0x0 l_flags=0 l_fcnndx=26
Line[1]: l_srcndx=0 l_lnno=16 l_paddr=0x2 l_flags=0 l_fcnndx=26
Line[2]: l_srcndx=0 l_lnno=18 l_paddr=0x4 l_flags=0 l_fcnndx=26
Section[5]: .stringtable
s_paddr=0x0
s_vaddr=0x0
s_size=0
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x100
Symbol Table:
Index[0]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1
Index[1]= aux file: x_offset=49 (DIR/t.c) x_incline=0 x_flag=0
Index[2]= 'c' n_value=0x0 n_scnum=2 n_type=0x2 n_sclass=2 n_numaux=0
Index[3]= 'i' n_value=0x1 n_scnum=2 n_type=0x4 n_sclass=2 n_numaux=0
Index[4]= 'sl' n_value=0x3 n_scnum=2 n_type=0x3 n_sclass=2 n_numaux=0
Index[5]= 'l' n_value=0x6 n_scnum=2 n_type=0x5 n_sclass=2 n_numaux=0
Index[6]= 'uc' n_value=0x0 n_scnum=1 n_type=0xc n_sclass=2 n_numaux=0
Index[7]= 'f' n_value=0xa n_scnum=2 n_type=0x6 n_sclass=2 n_numaux=0
Index[8]= 'arr' n_value=0xe n_scnum=2 n_type=0x34 n_sclass=2 n_numaux=1
Index[9]= aux array: x_tagndx=0 x_lnno=0 x_size=6 x_dimen=3,0,0,0
Index[10]= 'rc' n_value=0x0 n_scnum=3 n_type=0x32 n_sclass=2 n_numaux=1
Index[11]= aux array: x_tagndx=0 x_lnno=0 x_size=3 x_dimen=3,0,0,0
Index[12]= 'rs' n_value=0x3 n_scnum=3 n_type=0x32 n_sclass=2 n_numaux=1
Index[13]= aux array: x_tagndx=0 x_lnno=0 x_size=3 x_dimen=3,0,0,0
Index[14]= 'p' n_value=0x14 n_scnum=2 n_type=0x12 n_sclass=2 n_numaux=0
Index[15]= 'S' n_value=0x0 n_scnum=-2 n_type=0x8 n_sclass=10 n_numaux=1
Index[16]= aux tag: x_size=3 x_endndx=0
Index[17]= 'a' n_value=0x0 n_scnum=-1 n_type=0x4 n_sclass=8 n_numaux=0
Index[18]= 'b' n_value=0x10 n_scnum=-1 n_type=0x2 n_sclass=18 n_numaux=1
Index[19]= aux bit-field: x_size=3
Index[20]= 'c' n_value=0x13 n_scnum=-1 n_type=0x2 n_sclass=18 n_numaux=1
Index[21]= aux bit-field: x_size=2
Index[22]= '.eos' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=102 n_numaux=1
Index[23]= aux eos: x_tagndx=15 x_size=3
Index[24]= 's' n_value=0x1 n_scnum=1 n_type=0x8 n_sclass=2 n_numaux=1
Index[25]= aux variable: x_tagndx=15 x_size=3
Index[26]= 'asmf' n_value=0x0 n_scnum=4 n_type=0x21 n_sclass=2 n_numaux=1
Index[27]= aux function: x_tagndx=0 x_size=0 x_lnnoptr=0x132 x_endndx=0 x_actscnum=0
Index[28]= '.bf' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[29]= aux begin: x_srcndx=0 x_lnno=12 x_endndx=0
Index[30]= '.bb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[31]= aux begin: x_srcndx=0 x_lnno=13 x_endndx=33
Index[32]= '.eb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[33]= aux end: x_srcndx=0 x_lnno=18
Index[34]= '.ef' n_value=0x4 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[35]= aux end: x_srcndx=0 x_lnno=18
Index[36]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0
Index[37]= '___return_lbl00000' n_value=0x4 n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
String Table:
Offset[4]= .udata_t.o
Offset[15]= .idata_t.o
Offset[26]= .romdata_t.o
Offset[39]= .code_t.o
Offset[49]= DIR/t.c
Offset[57]= .stringtable
Offset[70]= ___return_lbl00000
)");
}

// Types and storage classes as symbol entries: the basic type in the low four bits, derived
// levels in two-bit fields from bit 4, outermost first (1 pointer, 2 function, 3 array; an array
// after a function level is written as a pointer).
TEST(ObjectFile, TypesAndStorageClassesOfSymbols) {
  // One symbol to look up. The declaration goes into the common source, while the name and the
  // entry text are used on the dump.
  struct row_t {
    const char *declaration;
    const char *name;
    const char *entry;  // value, section, type, class and auxiliary count of the entry
  };
  // Derived types can be checked by hand: `int *pa[2]` is an array (3 at bit 4, 0x30) of pointers
  // (1 at bit 6, 0x40) to int (4), together 0x74; `char (*fp)(void)` is 0x10 + 0x80 + 2 = 0x92.
  // The last two rows have no declaration because sf's row declares q and k. k is at offset 2: q
  // takes byte 0 and the saved frame pointer byte 1.
  const row_t rows[] = {
      {"signed char sc;", "sc", "n_scnum=1 n_type=0x2 n_sclass=2"},
      {"unsigned char uc;", "uc", "n_scnum=1 n_type=0xc n_sclass=2"},
      {"short sh;", "sh", "n_scnum=1 n_type=0x3 n_sclass=2"},
      {"unsigned int ui;", "ui", "n_scnum=1 n_type=0xe n_sclass=2"},
      {"short long sl;", "sl", "n_scnum=1 n_type=0x3 n_sclass=2"},
      {"unsigned short long usl;", "usl", "n_scnum=1 n_type=0xd n_sclass=2"},
      {"unsigned long ul;", "ul", "n_scnum=1 n_type=0xf n_sclass=2"},
      {"double d;", "d", "n_scnum=1 n_type=0x6 n_sclass=2"},
      {"static int st;", "st", "n_scnum=1 n_type=0x4 n_sclass=3"},
      {"char (*fp)(void);", "fp", "n_scnum=1 n_type=0x92 n_sclass=2"},
      {"int *pa[2];", "pa", "n_scnum=1 n_type=0x74 n_sclass=2 n_numaux=1"},
      {"long ***ppp;", "ppp", "n_scnum=1 n_type=0x155 n_sclass=2"},
      {"unsigned char *pf(void) { _asm nop _endasm }", "pf", "n_scnum=4 n_type=0x6c n_sclass=2"},
      {"static void sf(char q) { char k; _asm nop _endasm }", "sf", "n_scnum=4 n_type=0x21 n_sclass=3"},
      {"", "q", "n_value=0x0 n_scnum=-1 n_type=0x2 n_sclass=1"},
      {"", "k", "n_value=0x2 n_scnum=-1 n_type=0x2 n_sclass=1"},
  };
  // The declarations are joined into one source and compiled once; an empty one adds a blank line.
  std::string source;
  for (const row_t &row : rows) source += std::string(row.declaration) + "\n";
  scratch_dir dir;
  run_result r = compile(dir, source);
  // The lookups below need the symbols of a complete object file.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Kept in a variable, because the matches in the loop refer to its characters.
  const std::string d = dump(dir);
  // Rows are checked independently of their order in the symbol table, since an entry is found by
  // name.
  for (const row_t &row : rows) {
    std::smatch m;
    // The quotes around the name make it match as a whole, so 'sl' does not find 'usl'. The group
    // takes the rest of the line.
    const std::regex entry("= '" + std::string(row.name) + "' ([^\n]*)");
    // A missing symbol ends the test, as m[1] would have nothing to compare.
    ASSERT_TRUE(std::regex_search(d, m, entry)) << row.name;
    // A substring is enough: rows leave out n_value where the address depends on the rows above
    // them.
    EXPECT_NE(m[1].str().find(row.entry), std::string::npos) << row.name << ": " << m[1];
  }
}

// Sections chosen by pragmas, a configuration byte, a union, structs that point at each other
// across a header, arrays of many dimensions, an enumeration, pooled string literals and an
// address with an offset.
const char *const kSectionSource =
    "#include \"inc/h.h\"\n"
    "#pragma config WDT = ON, WDTPS = 128\n"
    "#pragma udata access fast\n"
    "near char n;\n"
    "#pragma udata mydat=0x120\n"
    "static int si;\n"
    "#pragma udata\n"
    "union U { long l; char c[4]; } u;\n"
    "struct B { struct A *pa; int q; } bb;\n"
    "struct A aa;\n"
    "int cube[2][3][4];\n"
    "char deep[1][2][1][2][2];\n"
    "enum E { X, Y } e;\n"
    "rom const char *s1 = \"hi\";\n"
    "rom const char *s2 = \"hi\";\n"
    "int *pi = &si + 1;\n";

// B is announced here and defined in the source after the include, so A holds a pointer to a
// struct that is still incomplete. ext_c is declared without being used, and the expected symbol
// table has no entry for it.
const char *const kSectionHeader =
    "extern char ext_c;\n"
    "struct B;\n"
    "struct A { struct B *pb; char k; };\n";

TEST(ObjectFile, SectionsConfigurationTagsAndArrays) {
  scratch_dir dir;
  // The path has to match the #include line of kSectionSource, which is resolved from the scratch
  // directory.
  dir.write("inc/h.h", kSectionHeader);
  // -p and the processor name are separate arguments.
  run_result r = compile(dir, kSectionSource, {"-p", "TavoJ22"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The 68 bytes of .udata add up from u (4), bb (4), aa (3), cube (48), deep (8) and e (1). Both
  // "hi" literals share __string_0, so four relocations name symbol 39, two for each pointer; `&si
  // + 1` gives r_offset=2, the size of an int. deep has five array levels in its type, 0x3ff2, but
  // x_dimen has room for the first four dimensions. pb already refers to B's tag at index 20,
  // which comes after it.
  EXPECT_EQ(dump(dir),
            R"(CoffFile: t.o
f_magic=4660
f_nscns=8
f_timdat=*
f_symptr=0x1b6
f_nsyms=46
f_opthdr=16
f_flags=0x4000
magic=0
vstamp=0
proc_type=0x512f
rom_width_bits=8
ram_width_bits=8
Section[1]: .udata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=68
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x80
Section[2]: .idata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=6
s_scnptr=0x164
s_relptr=0x16e
s_lnnoptr=0x0
s_nreloc=6
s_nlnno=0
s_flags=0x40
00000000 0000
Reloc[0]: r_vaddr=0x0 r_symndx=39 r_offset=0 r_type=4
Reloc[1]: r_vaddr=0x1 r_symndx=39 r_offset=0 r_type=3
Reloc[2]: r_vaddr=0x2 r_symndx=39 r_offset=0 r_type=4
Reloc[3]: r_vaddr=0x3 r_symndx=39 r_offset=0 r_type=3
Reloc[4]: r_vaddr=0x4 r_symndx=3 r_offset=2 r_type=4
Reloc[5]: r_vaddr=0x5 r_symndx=3 r_offset=2 r_type=3
Section[3]: .romdata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=0
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x100
Section[4]: .code_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=0
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x20
Section[5]: fast
s_paddr=0x0
s_vaddr=0x0
s_size=1
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x8080
Section[6]: mydat
s_paddr=0x120
s_vaddr=0x0
s_size=2
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x1080
Section[7]: .stringtable
s_paddr=0x0
s_vaddr=0x0
s_size=3
s_scnptr=0x16a
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x100
686900
Section[8]: .config_300003_t.o
s_paddr=0x300003
s_vaddr=0x0
s_size=1
s_scnptr=0x16d
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x1100
0f
Symbol Table:
Index[0]= '.file' n_value=0x2b n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1
Index[1]= aux file: x_offset=49 (DIR/t.c) x_incline=0 x_flag=0
Index[2]= 'n' n_value=0x0 n_scnum=5 n_type=0x2 n_sclass=2 n_numaux=0
Index[3]= 'si' n_value=0x120 n_scnum=6 n_type=0x4 n_sclass=3 n_numaux=0
Index[4]= 'U' n_value=0x0 n_scnum=-2 n_type=0x9 n_sclass=12 n_numaux=1
Index[5]= aux tag: x_size=4 x_endndx=13
Index[6]= 'c' n_value=0x0 n_scnum=-1 n_type=0x32 n_sclass=11 n_numaux=1
Index[7]= aux array: x_tagndx=0 x_lnno=0 x_size=4 x_dimen=4,0,0,0
Index[8]= 'l' n_value=0x0 n_scnum=-1 n_type=0x5 n_sclass=11 n_numaux=0
Index[9]= '.eos' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=102 n_numaux=1
Index[10]= aux eos: x_tagndx=4 x_size=4
Index[11]= 'u' n_value=0x0 n_scnum=1 n_type=0x9 n_sclass=2 n_numaux=1
Index[12]= aux variable: x_tagndx=4 x_size=4
Index[13]= 'A' n_value=0x0 n_scnum=-2 n_type=0x8 n_sclass=10 n_numaux=1
Index[14]= aux tag: x_size=3 x_endndx=20
Index[15]= 'pb' n_value=0x0 n_scnum=-1 n_type=0x18 n_sclass=8 n_numaux=1
Index[16]= aux variable: x_tagndx=20 x_size=4
Index[17]= 'k' n_value=0x2 n_scnum=-1 n_type=0x2 n_sclass=8 n_numaux=0
Index[18]= '.eos' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=102 n_numaux=1
Index[19]= aux eos: x_tagndx=13 x_size=3
Index[20]= 'B' n_value=0x0 n_scnum=-2 n_type=0x8 n_sclass=10 n_numaux=1
Index[21]= aux tag: x_size=4 x_endndx=0
Index[22]= 'pa' n_value=0x0 n_scnum=-1 n_type=0x18 n_sclass=8 n_numaux=1
Index[23]= aux variable: x_tagndx=13 x_size=3
Index[24]= 'q' n_value=0x2 n_scnum=-1 n_type=0x4 n_sclass=8 n_numaux=0
Index[25]= '.eos' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=102 n_numaux=1
Index[26]= aux eos: x_tagndx=20 x_size=4
Index[27]= 'bb' n_value=0x4 n_scnum=1 n_type=0x8 n_sclass=2 n_numaux=1
Index[28]= aux variable: x_tagndx=20 x_size=4
Index[29]= 'aa' n_value=0x8 n_scnum=1 n_type=0x8 n_sclass=2 n_numaux=1
Index[30]= aux variable: x_tagndx=13 x_size=3
Index[31]= 'cube' n_value=0xb n_scnum=1 n_type=0x3f4 n_sclass=2 n_numaux=1
Index[32]= aux array: x_tagndx=0 x_lnno=0 x_size=48 x_dimen=2,3,4,0
Index[33]= 'deep' n_value=0x3b n_scnum=1 n_type=0x3ff2 n_sclass=2 n_numaux=1
Index[34]= aux array: x_tagndx=0 x_lnno=0 x_size=8 x_dimen=1,2,1,2
Index[35]= 'e' n_value=0x43 n_scnum=1 n_type=0x2 n_sclass=2 n_numaux=0
Index[36]= 's1' n_value=0x0 n_scnum=2 n_type=0x12 n_sclass=2 n_numaux=0
Index[37]= 's2' n_value=0x2 n_scnum=2 n_type=0x12 n_sclass=2 n_numaux=0
Index[38]= 'pi' n_value=0x4 n_scnum=2 n_type=0x14 n_sclass=2 n_numaux=0
Index[39]= '__string_0' n_value=0x0 n_scnum=7 n_type=0x32 n_sclass=3 n_numaux=1
Index[40]= aux array: x_tagndx=0 x_lnno=0 x_size=3 x_dimen=3,0,0,0
Index[41]= '__config_0' n_value=0x300003 n_scnum=8 n_type=0x2 n_sclass=3 n_numaux=0
Index[42]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0
Index[43]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1
Index[44]= aux file: x_offset=111 (DIR/inc/h.h) x_incline=0 x_flag=1
Index[45]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0
String Table:
Offset[4]= .udata_t.o
Offset[15]= .idata_t.o
Offset[26]= .romdata_t.o
Offset[39]= .code_t.o
Offset[49]= DIR/t.c
Offset[57]= .stringtable
Offset[70]= __string_0
Offset[81]= .config_300003_t.o
Offset[100]= __config_0
Offset[111]= DIR/inc/h.h
)");
}

// An absolute code section, functions whose results are structs (one of five bytes, which needs
// a frame), nested blocks, a static local, named data sections and undefined references from
// data and from in-line assembly.
const char *const kCodeSectionSource =
    "extern int ev;\n"
    "extern char ext_c;\n"
    "extern void extf(void);\n"
    "int *pe = &ev;\n"
    "struct Five { char a[5]; };\n"
    "struct One { char a; };\n"
    "#pragma code mycode=0x200\n"
    "struct Five big(void)\n"
    "{\n"
    "  static char sv;\n"
    "  _asm\n"
    "    movwf ext_c, 1\n"
    "    call extf, 0\n"
    "    movwf sv, 1\n"
    "  _endasm\n"
    "}\n"
    "#pragma code\n"
    "struct One small(void)\n"
    "{\n"
    "  {\n"
    "    char inner;\n"
    "    {\n"
    "      char deeper;\n"
    "    }\n"
    "  }\n"
    "  _asm\n"
    "    nop\n"
    "  _endasm\n"
    "}\n"
    "#pragma romdata myrom\n"
    "rom int ri = 7;\n"
    "#pragma idata myidata\n"
    "char ci = 3;\n";

// The listing and the object file of one compilation are both compared in full, so that word
// positions in the first can be matched with addresses in the second.
TEST(ObjectFile, AbsoluteCodeStructResultsBlocksAndExternals) {
  scratch_dir dir;
  // -O- keeps the optimizer out and -s prints the listing on the standard output.
  run_result r = compile(dir, kCodeSectionSource, {"-O-", "-s"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The default code section is listed before mycode, so small precedes big although it is defined
  // later; the word count starts again at 0 for the new section, while the return labels keep
  // their source order. small's two locals are made room for by `addfsr 1, 2`, and `subfsr 1, 3`
  // takes back these two bytes and the saved FSR2L. big has no automatic locals, hence no ADDFSR
  // and a `subfsr 1, 1`.
  EXPECT_EQ(r.out,
            R"(   0(  18): OC_BFUNCT: small
   0(  18): movff FSR2L              
   1(  18): word2 POSTINC1           
   2(  18): movff FSR1L              
   3(  18): word2 FSR2L              
   4(  18): subfsr 2, 1              
   5(  18): addfsr 1, 2              
   6(  27): nop                      
   7(  29): OC_LABEL: ___return_lbl00001
   7(  29): subfsr 1, 3              
   8(  29): movff INDF1              
   9(  29): word2 FSR2L              
  10(  29): return 0                 
  11(  29): OC_EFUNCT: small
   0(   8): OC_BFUNCT: big
   0(   8): movff FSR2L              
   1(   8): word2 POSTINC1           
   2(   8): movff FSR1L              
   3(   8): word2 FSR2L              
   4(   8): subfsr 2, 1              
   5(  12): movwf ext_c, 1           
   6(  13): call extf, 0             
   7(  13): word2 extf               
   8(  14): movwf sv, 1              
   9(  16): OC_LABEL: ___return_lbl00000
   9(  16): subfsr 1, 1              
  10(  16): movff INDF1              
  11(  16): word2 FSR2L              
  12(  16): return 0                 
  13(  16): OC_EFUNCT: big
)");
  // In the absolute section symbol values and line addresses include the start 0x200, while a
  // relocation's r_vaddr counts from the section's beginning. The undefined symbols, the registers
  // among them, follow the .eof entry with section number 0. CALL occupies two words and has a
  // relocation for each, at 0xc and 0xe.
  EXPECT_EQ(dump(dir),
            R"(CoffFile: t.o
f_magic=4660
f_nscns=7
f_timdat=*
f_symptr=0x3c9
f_nsyms=57
f_opthdr=16
f_flags=0xc000
magic=0
vstamp=0
proc_type=0x512f
rom_width_bits=8
ram_width_bits=8
Section[1]: .udata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=1
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x80
Section[2]: .idata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=2
s_scnptr=0x13c
s_relptr=0x171
s_lnnoptr=0x0
s_nreloc=2
s_nlnno=0
s_flags=0x40
0000
Reloc[0]: r_vaddr=0x0 r_symndx=50 r_offset=0 r_type=4
Reloc[1]: r_vaddr=0x1 r_symndx=50 r_offset=0 r_type=3
Section[3]: .romdata_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=0
s_scnptr=0x0
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x100
Section[4]: .code_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=22
s_scnptr=0x13e
s_relptr=0x189
s_lnnoptr=0x249
s_nreloc=6
s_nlnno=11
s_flags=0x20
00c000f0 00c000f0 81e942e8 000043e9 00c000f0 1200
Reloc[0]: r_vaddr=0x0 r_symndx=51 r_offset=0 r_type=15
Reloc[1]: r_vaddr=0x2 r_symndx=52 r_offset=0 r_type=16
Reloc[2]: r_vaddr=0x4 r_symndx=53 r_offset=0 r_type=15
Reloc[3]: r_vaddr=0x6 r_symndx=51 r_offset=0 r_type=16
Reloc[4]: r_vaddr=0x10 r_symndx=54 r_offset=0 r_type=15
Reloc[5]: r_vaddr=0x12 r_symndx=51 r_offset=0 r_type=16
Line[0]: l_srcndx=0 l_lnno=18 l_paddr=0x0 l_flags=0 l_fcnndx=25
Line[1]: l_srcndx=0 l_lnno=18 l_paddr=0x2 l_flags=0 l_fcnndx=25
Line[2]: l_srcndx=0 l_lnno=18 l_paddr=0x4 l_flags=0 l_fcnndx=25
Line[3]: l_srcndx=0 l_lnno=18 l_paddr=0x6 l_flags=0 l_fcnndx=25
Line[4]: l_srcndx=0 l_lnno=18 l_paddr=0x8 l_flags=0 l_fcnndx=25
Line[5]: l_srcndx=0 l_lnno=18 l_paddr=0xa l_flags=0 l_fcnndx=25
Line[6]: l_srcndx=0 l_lnno=27 l_paddr=0xc l_flags=0 l_fcnndx=25
Line[7]: l_srcndx=0 l_lnno=29 l_paddr=0xe l_flags=0 l_fcnndx=25
Line[8]: l_srcndx=0 l_lnno=29 l_paddr=0x10 l_flags=0 l_fcnndx=25
Line[9]: l_srcndx=0 l_lnno=29 l_paddr=0x12 l_flags=0 l_fcnndx=25
Line[10]: l_srcndx=0 l_lnno=29 l_paddr=0x14 l_flags=0 l_fcnndx=25
Section[5]: mycode
s_paddr=0x200
s_vaddr=0x0
s_size=26
s_scnptr=0x154
s_relptr=0x1d1
s_lnnoptr=0x2f9
s_nreloc=10
s_nlnno=13
s_flags=0x1020
00c000f0 00c000f0 81e9006f 00ec00f0 006f41e9 00c000f0 1200
Reloc[0]: r_vaddr=0x0 r_symndx=51 r_offset=0 r_type=15
Reloc[1]: r_vaddr=0x2 r_symndx=52 r_offset=0 r_type=16
Reloc[2]: r_vaddr=0x4 r_symndx=53 r_offset=0 r_type=15
Reloc[3]: r_vaddr=0x6 r_symndx=51 r_offset=0 r_type=16
Reloc[4]: r_vaddr=0xa r_symndx=55 r_offset=0 r_type=10
Reloc[5]: r_vaddr=0xc r_symndx=56 r_offset=0 r_type=1
Reloc[6]: r_vaddr=0xe r_symndx=56 r_offset=0 r_type=14
Reloc[7]: r_vaddr=0x10 r_symndx=15 r_offset=0 r_type=10
Reloc[8]: r_vaddr=0x14 r_symndx=54 r_offset=0 r_type=15
Reloc[9]: r_vaddr=0x16 r_symndx=51 r_offset=0 r_type=16
Line[0]: l_srcndx=0 l_lnno=8 l_paddr=0x200 l_flags=0 l_fcnndx=9
Line[1]: l_srcndx=0 l_lnno=8 l_paddr=0x202 l_flags=0 l_fcnndx=9
Line[2]: l_srcndx=0 l_lnno=8 l_paddr=0x204 l_flags=0 l_fcnndx=9
Line[3]: l_srcndx=0 l_lnno=8 l_paddr=0x206 l_flags=0 l_fcnndx=9
Line[4]: l_srcndx=0 l_lnno=8 l_paddr=0x208 l_flags=0 l_fcnndx=9
Line[5]: l_srcndx=0 l_lnno=12 l_paddr=0x20a l_flags=0 l_fcnndx=9
Line[6]: l_srcndx=0 l_lnno=13 l_paddr=0x20c l_flags=0 l_fcnndx=9
Line[7]: l_srcndx=0 l_lnno=13 l_paddr=0x20e l_flags=0 l_fcnndx=9
Line[8]: l_srcndx=0 l_lnno=14 l_paddr=0x210 l_flags=0 l_fcnndx=9
Line[9]: l_srcndx=0 l_lnno=16 l_paddr=0x212 l_flags=0 l_fcnndx=9
Line[10]: l_srcndx=0 l_lnno=16 l_paddr=0x214 l_flags=0 l_fcnndx=9
Line[11]: l_srcndx=0 l_lnno=16 l_paddr=0x216 l_flags=0 l_fcnndx=9
Line[12]: l_srcndx=0 l_lnno=16 l_paddr=0x218 l_flags=0 l_fcnndx=9
Section[6]: myrom
s_paddr=0x0
s_vaddr=0x0
s_size=2
s_scnptr=0x16e
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x100
0700
Section[7]: myidata
s_paddr=0x0
s_vaddr=0x0
s_size=1
s_scnptr=0x170
s_relptr=0x0
s_lnnoptr=0x0
s_nreloc=0
s_nlnno=0
s_flags=0x40
03
Symbol Table:
Index[0]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1
Index[1]= aux file: x_offset=49 (DIR/t.c) x_incline=0 x_flag=0
Index[2]= 'pe' n_value=0x0 n_scnum=2 n_type=0x14 n_sclass=2 n_numaux=0
Index[3]= 'Five' n_value=0x0 n_scnum=-2 n_type=0x8 n_sclass=10 n_numaux=1
Index[4]= aux tag: x_size=5 x_endndx=20
Index[5]= 'a' n_value=0x0 n_scnum=-1 n_type=0x32 n_sclass=8 n_numaux=1
Index[6]= aux array: x_tagndx=0 x_lnno=0 x_size=5 x_dimen=5,0,0,0
Index[7]= '.eos' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=102 n_numaux=1
Index[8]= aux eos: x_tagndx=3 x_size=5
Index[9]= 'big' n_value=0x200 n_scnum=5 n_type=0x28 n_sclass=2 n_numaux=1
Index[10]= aux function: x_tagndx=3 x_size=0 x_lnnoptr=0x2f9 x_endndx=0 x_actscnum=0
Index[11]= '.bf' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=101 n_numaux=1
Index[12]= aux begin: x_srcndx=0 x_lnno=8 x_endndx=27
Index[13]= '.bb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[14]= aux begin: x_srcndx=0 x_lnno=9 x_endndx=17
Index[15]= 'sv' n_value=0x0 n_scnum=1 n_type=0x2 n_sclass=3 n_numaux=0
Index[16]= '.eb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[17]= aux end: x_srcndx=0 x_lnno=16
Index[18]= '.ef' n_value=0x218 n_scnum=5 n_type=0x0 n_sclass=101 n_numaux=1
Index[19]= aux end: x_srcndx=0 x_lnno=16
Index[20]= 'One' n_value=0x0 n_scnum=-2 n_type=0x8 n_sclass=10 n_numaux=1
Index[21]= aux tag: x_size=1 x_endndx=0
Index[22]= 'a' n_value=0x0 n_scnum=-1 n_type=0x2 n_sclass=8 n_numaux=0
Index[23]= '.eos' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=102 n_numaux=1
Index[24]= aux eos: x_tagndx=20 x_size=1
Index[25]= 'small' n_value=0x0 n_scnum=4 n_type=0x28 n_sclass=2 n_numaux=1
Index[26]= aux function: x_tagndx=20 x_size=0 x_lnnoptr=0x249 x_endndx=0 x_actscnum=0
Index[27]= '.bf' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[28]= aux begin: x_srcndx=0 x_lnno=18 x_endndx=0
Index[29]= '.bb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[30]= aux begin: x_srcndx=0 x_lnno=19 x_endndx=42
Index[31]= '.bb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[32]= aux begin: x_srcndx=0 x_lnno=20 x_endndx=40
Index[33]= 'inner' n_value=0x1 n_scnum=-1 n_type=0x2 n_sclass=1 n_numaux=0
Index[34]= '.bb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[35]= aux begin: x_srcndx=0 x_lnno=22 x_endndx=38
Index[36]= 'deeper' n_value=0x2 n_scnum=-1 n_type=0x2 n_sclass=1 n_numaux=0
Index[37]= '.eb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[38]= aux end: x_srcndx=0 x_lnno=24
Index[39]= '.eb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[40]= aux end: x_srcndx=0 x_lnno=25
Index[41]= '.eb' n_value=0x200 n_scnum=5 n_type=0x0 n_sclass=100 n_numaux=1
Index[42]= aux end: x_srcndx=0 x_lnno=29
Index[43]= '.ef' n_value=0x14 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[44]= aux end: x_srcndx=0 x_lnno=29
Index[45]= 'ri' n_value=0x0 n_scnum=6 n_type=0x4 n_sclass=2 n_numaux=0
Index[46]= 'ci' n_value=0x0 n_scnum=7 n_type=0x2 n_sclass=2 n_numaux=0
Index[47]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0
Index[48]= '___return_lbl00001' n_value=0xe n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
Index[49]= '___return_lbl00000' n_value=0x212 n_scnum=5 n_type=0x0 n_sclass=6 n_numaux=0
Index[50]= 'ev' n_value=0x0 n_scnum=0 n_type=0x4 n_sclass=2 n_numaux=0
Index[51]= 'FSR2L' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[52]= 'POSTINC1' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[53]= 'FSR1L' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[54]= 'INDF1' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[55]= 'ext_c' n_value=0x0 n_scnum=0 n_type=0x2 n_sclass=2 n_numaux=0
Index[56]= 'extf' n_value=0x0 n_scnum=0 n_type=0x21 n_sclass=2 n_numaux=0
String Table:
Offset[4]= .udata_t.o
Offset[15]= .idata_t.o
Offset[26]= .romdata_t.o
Offset[39]= .code_t.o
Offset[49]= DIR/t.c
Offset[57]= myidata
Offset[65]= ___return_lbl00001
Offset[84]= ___return_lbl00000
Offset[103]= POSTINC1
)");
}

// A section selected again goes on where it stopped; configuration bytes set by two pragmas
// become two absolute sections in ascending address order, numbered from the lower one.
TEST(ObjectFile, ReselectedSectionsAndTwoConfigurationBytes) {
  // The four default sections take numbers 1 to 4, so a1 is 5, a2 is 6 and the configuration
  // sections are 7 and 8.
  scratch_dir dir;
  run_result r = compile(dir,
                         "#pragma config WDT = ON\n"
                         "#pragma config OSC = HS\n"
                         "#pragma udata a1\n"
                         "char x;\n"
                         "#pragma udata a2\n"
                         "char y;\n"
                         "#pragma udata a1\n"
                         "char z;\n",
                         {"-p", "tavoj22"});
  // The text searches below need a printed object file.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Printed once and used for all the checks below.
  const std::string d = dump(dir);
  // Size 2 shows that x and z ended up in the same section: reselecting a1 did not open a second
  // one.
  EXPECT_NE(d.find("Section[5]: a1\ns_paddr=0x0\ns_vaddr=0x0\ns_size=2\n"), std::string::npos) << d;
  EXPECT_NE(d.find("Section[7]: .config_300001_t.o\ns_paddr=0x300001\n"), std::string::npos) << d;
  // The number right after the first one shows that nothing lies between the two bytes' sections.
  EXPECT_NE(d.find("Section[8]: .config_300003_t.o\ns_paddr=0x300003\n"), std::string::npos) << d;
  // z has value 1 in section 5, directly behind x, although y was placed in a2 in between.
  // __config_0 belongs to the lower address.
  EXPECT_EQ(lines_between(d, "Index[2]", "Index[7]"),
            "Index[2]= 'x' n_value=0x0 n_scnum=5 n_type=0x2 n_sclass=2 n_numaux=0\n"
            "Index[3]= 'y' n_value=0x0 n_scnum=6 n_type=0x2 n_sclass=2 n_numaux=0\n"
            "Index[4]= 'z' n_value=0x1 n_scnum=5 n_type=0x2 n_sclass=2 n_numaux=0\n"
            "Index[5]= '__config_0' n_value=0x300001 n_scnum=7 n_type=0x2 n_sclass=3 n_numaux=0\n"
            "Index[6]= '__config_1' n_value=0x300003 n_scnum=8 n_type=0x2 n_sclass=3 n_numaux=0\n");
}

// The range of an object against the access attribute of its section: a warning keeps the
// object file, an error stops it.
TEST(ObjectFile, RangeAgainstTheAccessAttribute) {
  // Both compilations share this directory on purpose: the t.o of the first one is still there
  // when the second fails.
  scratch_dir dir;
  // a1 is not declared near but goes into a section with the access attribute.
  run_result r = compile(dir, "#pragma udata access fast\nchar a1;\n");
  // A warning leaves the exit status at 0.
  EXPECT_EQ(r.status, 0);
  // The output is compared as a whole, so a second message would fail the test too.
  EXPECT_EQ(r.out, dir.file("t.c") +
                       ":2:Warning [2001] non-near symbol 'a1' declared in access section 'fast'\n");
  // Needed for the last check as well: it shows that there is an object file to be removed.
  EXPECT_TRUE(dir.exists("t.o"));

  // The opposite case: a near object in a section without the access attribute.
  r = compile(dir, "#pragma udata fast2\nnear char n1;\n");
  // An error makes the status 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, dir.file("t.c") +
                       ":2:Error [1303] 'near' symbol defined in non-access qualified section\n");
  // The object file of the first compilation has to be gone, so that a build does not pick up an
  // outdated one after an error.
  EXPECT_FALSE(dir.exists("t.o"));
}

// Code from a header is charged to the header's .file entry; the source file entered again
// after the header keeps its first index for the lines.
TEST(ObjectFile, CodeFromAHeaderIsChargedToItsFileEntry) {
  // The source is entered twice, before and after the header, which gives three .file entries for
  // two files.
  scratch_dir dir;
  // The function's body is in-line assembly, so its NOP and the closing return give exactly one
  // line entry each.
  dir.write("inc/f.h", "void hf(void)\n{\n  _asm\n    nop\n  _endasm\n}\n");
  // `char a` comes before the include, so that the source's first .file entry has a symbol of its
  // own ahead of the header's.
  run_result r = compile(dir,
                         "char a;\n"
                         "#include \"inc/f.h\"\n"
                         "void mf(void)\n"
                         "{\n"
                         "  _asm\n"
                         "    nop\n"
                         "  _endasm\n"
                         "}\n");
  // Without t.o the entries checked below do not exist.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // One dump serves the line entries and the symbol entries, which refer to each other by index.
  const std::string d = dump(dir);
  // l_srcndx is a symbol-table index: 4 is the header's .file entry. mf's lines name index 0,
  // although the entry directly before mf is number 17. Line numbers count within the file the
  // code came from.
  EXPECT_EQ(lines_between(d, "Line[0]", "Symbol Table:"),
            "Line[0]: l_srcndx=4 l_lnno=4 l_paddr=0x0 l_flags=0 l_fcnndx=6\n"
            "Line[1]: l_srcndx=4 l_lnno=6 l_paddr=0x2 l_flags=0 l_fcnndx=6\n"
            "Line[2]: l_srcndx=0 l_lnno=6 l_paddr=0x4 l_flags=0 l_fcnndx=19\n"
            "Line[3]: l_srcndx=0 l_lnno=8 l_paddr=0x6 l_flags=0 l_fcnndx=19\n");
  // The value of a .file entry is the index of the next one: 0 leads to 4, 4 to 0x11 = 17, and the
  // last one holds 0. The source's path is stored again for its second entry, at 57 + 11 + 1 = 69,
  // behind the header's.
  for (const char *entry : {
           "Index[0]= '.file' n_value=0x4 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1\n"
           "Index[1]= aux file: x_offset=49 (DIR/t.c) x_incline=0 x_flag=0\n",
           "Index[4]= '.file' n_value=0x11 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1\n"
           "Index[5]= aux file: x_offset=57 (DIR/inc/f.h) x_incline=0 x_flag=1\n"
           "Index[6]= 'hf' n_value=0x0 n_scnum=4 n_type=0x21 n_sclass=2 n_numaux=1\n",
           "Index[17]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1\n"
           "Index[18]= aux file: x_offset=69 (DIR/t.c) x_incline=0 x_flag=1\n"
           "Index[19]= 'mf' n_value=0x4 n_scnum=4 n_type=0x21 n_sclass=2 n_numaux=1\n"})
    EXPECT_NE(d.find(entry), std::string::npos) << entry << "\n" << d;
}

// ---- Frames and interrupt context ---------------------------------------------------------------

// A function with parameters, a local array and in-line assembly; a high-priority interrupt
// function that moves no pointer; a low-priority one that loads FSR0 and calls.
const char *const kFrameSource =
    "char g;\n"
    "void work(char a, int b)\n"
    "{\n"
    "  char buf[4];\n"
    "  _asm\n"
    "    movlw 1\n"
    "    movwf g, 1\n"
    "  _endasm\n"
    "}\n"
    "#pragma interrupt high_isr\n"
    "void high_isr(void)\n"
    "{\n"
    "  _asm\n"
    "    incf g, 1, 1\n"
    "  _endasm\n"
    "}\n"
    "#pragma interruptlow low_isr\n"
    "void low_isr(void)\n"
    "{\n"
    "  _asm\n"
    "    lfsr 0, 0x100\n"
    "    call work, 0\n"
    "  _endasm\n"
    "}\n";

// Without the line-number entries, which the listing shows.
std::string without_lines(const std::string &text) {
  // The pattern includes the line feed, so that removed entries leave no blank lines; the
  // relocation rows and section fields stay.
  return std::regex_replace(text, std::regex("Line\\[\\d+\\]:[^\n]*\n"), "");
}

// Uses kFrameSource for an ordinary function and both kinds of interrupt function. The listing is
// checked first, then the same code as bytes and relocations, then the symbols.
TEST(ObjectFile, FramesAndInterruptContextWordsAndRelocations) {
  scratch_dir dir;
  // With -s the listing is the whole of r.out, provided that no message is printed.
  run_result r = compile(dir, kFrameSource, {"-O-", "-s"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // In work the saved FSR2L lies above the three parameter bytes, so `subfsr 2, 4` sets FSR2 to
  // the lowest one; `subfsr 1, 5` later drops the four bytes of buf and stops at the saved byte.
  // The interrupt functions step FSR1 before each save and move it past the last one. low_isr
  // restores in reverse order with STATUS last, because the MOVF that reloads W changes flags and
  // MOVFF does not. Its `lfsr 0, 0x100` is split into high part 1 and low byte 0.
  EXPECT_EQ(r.out,
            R"(   0(   2): OC_BFUNCT: work
   0(   2): movff FSR2L              
   1(   2): word2 POSTINC1           
   2(   2): movff FSR1L              
   3(   2): word2 FSR2L              
   4(   2): subfsr 2, 4              
   5(   2): addfsr 1, 4              
   6(   6): movlw 1                  
   7(   7): movwf g, 1               
   8(   9): OC_LABEL: ___return_lbl00000
   8(   9): subfsr 1, 5              
   9(   9): movff INDF1              
  10(   9): word2 FSR2L              
  11(   9): return 0                 
  12(   9): OC_EFUNCT: work
  12(  11): OC_BFUNCT: high_isr
  12(  11): movff FSR2L + 1          
  13(  11): word2 PREINC1            
  14(  11): movff FSR1L + 1          
  15(  11): word2 FSR2L + 1          
  16(  11): movf POSTINC1, 1, 0      
  17(  14): incf g, 1, 1             
  18(  16): OC_LABEL: ___return_lbl00001
  18(  16): movf POSTDEC1, 1, 0      
  19(  16): movff POSTDEC1           
  20(  16): word2 FSR2L + 1          
  21(  16): retfie 1                 
  22(  16): OC_EFUNCT: high_isr
  22(  18): OC_BFUNCT: low_isr
  22(  18): movff STATUS             
  23(  18): word2 PREINC1            
  24(  18): movff BSR                
  25(  18): word2 PREINC1            
  26(  18): movwf PREINC1, 0         
  27(  18): movff FSR2L + 1          
  28(  18): word2 PREINC1            
  29(  18): movff FSR1L + 1          
  30(  18): word2 FSR2L + 1          
  31(  18): movff FSR0L              
  32(  18): word2 PREINC1            
  33(  18): movff FSR0L + 1          
  34(  18): word2 PREINC1            
  35(  18): movff FSR2L              
  36(  18): word2 PREINC1            
  37(  18): movff FSR2L + 1          
  38(  18): word2 PREINC1            
  39(  18): movf POSTINC1, 1, 0      
  40(  21): lfsr 0, 1                
  41(  21): word2 0                  
  42(  22): call work, 0             
  43(  22): word2 work               
  44(  24): OC_LABEL: ___return_lbl00002
  44(  24): movf POSTDEC1, 1, 0      
  45(  24): movff POSTDEC1           
  46(  24): word2 FSR2L + 1          
  47(  24): movff POSTDEC1           
  48(  24): word2 FSR2L              
  49(  24): movff POSTDEC1           
  50(  24): word2 FSR0L + 1          
  51(  24): movff POSTDEC1           
  52(  24): word2 FSR0L              
  53(  24): movff POSTDEC1           
  54(  24): word2 FSR2L + 1          
  55(  24): movf POSTDEC1, 0, 0      
  56(  24): movff POSTDEC1           
  57(  24): word2 BSR                
  58(  24): movff POSTDEC1           
  59(  24): word2 STATUS             
  60(  24): retfie 0                 
  61(  24): OC_EFUNCT: low_isr
)");
  // Shared by the two comparisons below.
  const std::string d = dump(dir);
  // 122 bytes are the 61 words counted in the listing, and s_nlnno is 61 as well: one line entry
  // per word. Register operands are zero in the bytes and have relocations, just like variables.
  // An operand such as FSR2L + 1 is the same symbol with r_offset=1.
  EXPECT_EQ(without_lines(lines_between(d, "Section[4]", "Symbol Table:")),
            R"(Section[4]: .code_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=122
s_scnptr=0xc4
s_relptr=0x13e
s_lnnoptr=0x3ae
s_nreloc=52
s_nlnno=61
s_flags=0x20
00c000f0 00c000f0 84e944e8 010e006f 45e900c0 00f01200 00c000f0 00c000f0
0052002b 005200c0 00f01100 00c000f0 00c000f0 006e00c0 00f000c0 00f000c0
00f000c0 00f000c0 00f000c0 00f00052 01ee00f0 00ec00f0 005200c0 00f000c0
00f000c0 00f000c0 00f000c0 00f00050 00c000f0 00c000f0 1000
Reloc[0]: r_vaddr=0x0 r_symndx=41 r_offset=0 r_type=15
Reloc[1]: r_vaddr=0x2 r_symndx=42 r_offset=0 r_type=16
Reloc[2]: r_vaddr=0x4 r_symndx=43 r_offset=0 r_type=15
Reloc[3]: r_vaddr=0x6 r_symndx=41 r_offset=0 r_type=16
Reloc[4]: r_vaddr=0xe r_symndx=2 r_offset=0 r_type=10
Reloc[5]: r_vaddr=0x12 r_symndx=44 r_offset=0 r_type=15
Reloc[6]: r_vaddr=0x14 r_symndx=41 r_offset=0 r_type=16
Reloc[7]: r_vaddr=0x18 r_symndx=41 r_offset=1 r_type=15
Reloc[8]: r_vaddr=0x1a r_symndx=45 r_offset=0 r_type=16
Reloc[9]: r_vaddr=0x1c r_symndx=43 r_offset=1 r_type=15
Reloc[10]: r_vaddr=0x1e r_symndx=41 r_offset=1 r_type=16
Reloc[11]: r_vaddr=0x20 r_symndx=42 r_offset=0 r_type=10
Reloc[12]: r_vaddr=0x22 r_symndx=2 r_offset=0 r_type=10
Reloc[13]: r_vaddr=0x24 r_symndx=46 r_offset=0 r_type=10
Reloc[14]: r_vaddr=0x26 r_symndx=46 r_offset=0 r_type=15
Reloc[15]: r_vaddr=0x28 r_symndx=41 r_offset=1 r_type=16
Reloc[16]: r_vaddr=0x2c r_symndx=47 r_offset=0 r_type=15
Reloc[17]: r_vaddr=0x2e r_symndx=45 r_offset=0 r_type=16
Reloc[18]: r_vaddr=0x30 r_symndx=48 r_offset=0 r_type=15
Reloc[19]: r_vaddr=0x32 r_symndx=45 r_offset=0 r_type=16
Reloc[20]: r_vaddr=0x34 r_symndx=45 r_offset=0 r_type=10
Reloc[21]: r_vaddr=0x36 r_symndx=41 r_offset=1 r_type=15
Reloc[22]: r_vaddr=0x38 r_symndx=45 r_offset=0 r_type=16
Reloc[23]: r_vaddr=0x3a r_symndx=43 r_offset=1 r_type=15
Reloc[24]: r_vaddr=0x3c r_symndx=41 r_offset=1 r_type=16
Reloc[25]: r_vaddr=0x3e r_symndx=49 r_offset=0 r_type=15
Reloc[26]: r_vaddr=0x40 r_symndx=45 r_offset=0 r_type=16
Reloc[27]: r_vaddr=0x42 r_symndx=49 r_offset=1 r_type=15
Reloc[28]: r_vaddr=0x44 r_symndx=45 r_offset=0 r_type=16
Reloc[29]: r_vaddr=0x46 r_symndx=41 r_offset=0 r_type=15
Reloc[30]: r_vaddr=0x48 r_symndx=45 r_offset=0 r_type=16
Reloc[31]: r_vaddr=0x4a r_symndx=41 r_offset=1 r_type=15
Reloc[32]: r_vaddr=0x4c r_symndx=45 r_offset=0 r_type=16
Reloc[33]: r_vaddr=0x4e r_symndx=42 r_offset=0 r_type=10
Reloc[34]: r_vaddr=0x54 r_symndx=3 r_offset=0 r_type=1
Reloc[35]: r_vaddr=0x56 r_symndx=3 r_offset=0 r_type=14
Reloc[36]: r_vaddr=0x58 r_symndx=46 r_offset=0 r_type=10
Reloc[37]: r_vaddr=0x5a r_symndx=46 r_offset=0 r_type=15
Reloc[38]: r_vaddr=0x5c r_symndx=41 r_offset=1 r_type=16
Reloc[39]: r_vaddr=0x5e r_symndx=46 r_offset=0 r_type=15
Reloc[40]: r_vaddr=0x60 r_symndx=41 r_offset=0 r_type=16
Reloc[41]: r_vaddr=0x62 r_symndx=46 r_offset=0 r_type=15
Reloc[42]: r_vaddr=0x64 r_symndx=49 r_offset=1 r_type=16
Reloc[43]: r_vaddr=0x66 r_symndx=46 r_offset=0 r_type=15
Reloc[44]: r_vaddr=0x68 r_symndx=49 r_offset=0 r_type=16
Reloc[45]: r_vaddr=0x6a r_symndx=46 r_offset=0 r_type=15
Reloc[46]: r_vaddr=0x6c r_symndx=41 r_offset=1 r_type=16
Reloc[47]: r_vaddr=0x6e r_symndx=46 r_offset=0 r_type=10
Reloc[48]: r_vaddr=0x70 r_symndx=46 r_offset=0 r_type=15
Reloc[49]: r_vaddr=0x72 r_symndx=48 r_offset=0 r_type=16
Reloc[50]: r_vaddr=0x74 r_symndx=46 r_offset=0 r_type=15
Reloc[51]: r_vaddr=0x76 r_symndx=47 r_offset=0 r_type=16
)");
  // Offsets are counted from FSR2: b at 0, a at 2, the saved byte at 3 and buf at 4. The x_endndx
  // of the .bf entries links them, 6 to 19 to 29, and ends with 0. x_lnnoptr advances by 16 per
  // word of the function before: 0x3ae + 12 * 16 = 0x46e. Symbol names of eight characters such as
  // high_isr are in the string table, low_isr with seven is not.
  EXPECT_EQ(lines_between(d, "Symbol Table:", ""),
            R"(Symbol Table:
Index[0]= '.file' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=103 n_numaux=1
Index[1]= aux file: x_offset=49 (DIR/t.c) x_incline=0 x_flag=0
Index[2]= 'g' n_value=0x0 n_scnum=1 n_type=0x2 n_sclass=2 n_numaux=0
Index[3]= 'work' n_value=0x0 n_scnum=4 n_type=0x21 n_sclass=2 n_numaux=1
Index[4]= aux function: x_tagndx=0 x_size=0 x_lnnoptr=0x3ae x_endndx=0 x_actscnum=0
Index[5]= '.bf' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[6]= aux begin: x_srcndx=0 x_lnno=2 x_endndx=19
Index[7]= 'a' n_value=0x2 n_scnum=-1 n_type=0x2 n_sclass=1 n_numaux=0
Index[8]= 'b' n_value=0x0 n_scnum=-1 n_type=0x4 n_sclass=1 n_numaux=0
Index[9]= '.bb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[10]= aux begin: x_srcndx=0 x_lnno=3 x_endndx=14
Index[11]= 'buf' n_value=0x4 n_scnum=-1 n_type=0x32 n_sclass=1 n_numaux=1
Index[12]= aux array: x_tagndx=0 x_lnno=0 x_size=4 x_dimen=4,0,0,0
Index[13]= '.eb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[14]= aux end: x_srcndx=0 x_lnno=9
Index[15]= '.ef' n_value=0x16 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[16]= aux end: x_srcndx=0 x_lnno=9
Index[17]= 'high_isr' n_value=0x18 n_scnum=4 n_type=0x21 n_sclass=2 n_numaux=1
Index[18]= aux function: x_tagndx=0 x_size=0 x_lnnoptr=0x46e x_endndx=0 x_actscnum=0
Index[19]= '.bf' n_value=0x18 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[20]= aux begin: x_srcndx=0 x_lnno=11 x_endndx=29
Index[21]= '.bb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[22]= aux begin: x_srcndx=0 x_lnno=12 x_endndx=24
Index[23]= '.eb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[24]= aux end: x_srcndx=0 x_lnno=16
Index[25]= '.ef' n_value=0x2a n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[26]= aux end: x_srcndx=0 x_lnno=16
Index[27]= 'low_isr' n_value=0x2c n_scnum=4 n_type=0x21 n_sclass=2 n_numaux=1
Index[28]= aux function: x_tagndx=0 x_size=0 x_lnnoptr=0x50e x_endndx=0 x_actscnum=0
Index[29]= '.bf' n_value=0x2c n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[30]= aux begin: x_srcndx=0 x_lnno=18 x_endndx=0
Index[31]= '.bb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[32]= aux begin: x_srcndx=0 x_lnno=19 x_endndx=34
Index[33]= '.eb' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=100 n_numaux=1
Index[34]= aux end: x_srcndx=0 x_lnno=24
Index[35]= '.ef' n_value=0x78 n_scnum=4 n_type=0x0 n_sclass=101 n_numaux=1
Index[36]= aux end: x_srcndx=0 x_lnno=24
Index[37]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0
Index[38]= '___return_lbl00000' n_value=0x10 n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
Index[39]= '___return_lbl00001' n_value=0x24 n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
Index[40]= '___return_lbl00002' n_value=0x58 n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
Index[41]= 'FSR2L' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[42]= 'POSTINC1' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[43]= 'FSR1L' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[44]= 'INDF1' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[45]= 'PREINC1' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[46]= 'POSTDEC1' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[47]= 'STATUS' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[48]= 'BSR' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
Index[49]= 'FSR0L' n_value=0x0 n_scnum=0 n_type=0xc n_sclass=2 n_numaux=0
String Table:
Offset[4]= .udata_t.o
Offset[15]= .idata_t.o
Offset[26]= .romdata_t.o
Offset[39]= .code_t.o
Offset[49]= DIR/t.c
Offset[57]= high_isr
Offset[66]= ___return_lbl00000
Offset[85]= ___return_lbl00001
Offset[104]= ___return_lbl00002
Offset[123]= POSTINC1
Offset[132]= POSTDEC1
)");
}

// A result of four bytes comes back in the return area and needs no frame (five bytes do, as
// the struct result above shows).
TEST(ObjectFile, FourByteResultNeedsNoFrame) {
  // The function has neither parameters nor locals, so that the result alone could ask for a
  // frame.
  scratch_dir dir;
  // Long is the four-byte case, one byte less than struct Five in kCodeSectionSource.
  run_result r = compile(dir, "long f4(void)\n{\n  _asm\n    nop\n  _endasm\n}\n", {"-O-", "-s"});
  // Guards the comparison and prints the messages if the compiler stops.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Between the function's marks there are just the NOP and the return: FSR2 is neither saved nor
  // set.
  EXPECT_EQ(r.out,
            "   0(   1): OC_BFUNCT: f4\n"
            "   0(   4): nop                      \n"
            "   1(   6): OC_LABEL: ___return_lbl00000\n"
            "   1(   6): return 0                 \n"
            "   2(   6): OC_EFUNCT: f4\n");
}

// Saved variables and a saved section, and the frame of the multi-bank stack.
TEST(ObjectFile, InterruptSaveListAndMultiBankStack) {
  // Two features are checked in one listing: the save= list around the body, and a frame pointer
  // that is saved as two bytes.
  scratch_dir dir;
  // -ls selects the multi-bank stack. The save list names a variable and a section, and the local
  // k makes the function need a frame inside the saved context.
  run_result r = compile(dir,
                         "int g;\n"
                         "#pragma interruptlow isr save=g, section(\".tmpdata\")\n"
                         "void isr(void)\n"
                         "{\n"
                         "  char k;\n"
                         "  _asm\n"
                         "    nop\n"
                         "  _endasm\n"
                         "}\n",
                         {"-O-", "-s", "-ls"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The section's length is counted down in W (low byte) and __tmp_1 (high byte). A decrement that
  // borrows clears the carry: if W does not borrow, BC 2 goes to the copy; if it does, __tmp_1 is
  // decremented, and a borrow there as well ends the loop through BNC 3. A length of 0x100 thus
  // copies 256 bytes and a length of 0 none. Restoring runs backwards, section before g and g + 1
  // before g, because the stack gives the bytes back in reverse.
  EXPECT_EQ(r.out,
            R"(   0(   3): OC_BFUNCT: isr
   0(   3): movff STATUS             
   1(   3): word2 PREINC1            
   2(   3): movff BSR                
   3(   3): word2 PREINC1            
   4(   3): movwf PREINC1, 0         
   5(   3): movff FSR0L              
   6(   3): word2 PREINC1            
   7(   3): movff FSR0L + 1          
   8(   3): word2 PREINC1            
   9(   3): movff g                  
  10(   3): word2 PREINC1            
  11(   3): movff g + 1              
  12(   3): word2 PREINC1            
  13(   3): lfsr 0, ..tmpdata        
  14(   3): word2 ..tmpdata          
  15(   3): movlb high( __tmp_1 )    
  16(   3): movlw ..tmpdata          
  17(   3): movwf __tmp_1, 1         
  18(   3): movlw ..tmpdata          
  19(   3): decf WREG, 0, 0          
  20(   3): bc 2                     
  21(   3): decf __tmp_1, 1, 1       
  22(   3): bnc 3                    
  23(   3): movff POSTINC0           
  24(   3): word2 PREINC1            
  25(   3): bra -7                   
  26(   3): movf POSTINC1, 1, 0      
  27(   3): movff FSR2L              
  28(   3): word2 POSTINC1           
  29(   3): movff FSR2L + 1          
  30(   3): word2 POSTINC1           
  31(   3): movff FSR1L              
  32(   3): word2 FSR2L              
  33(   3): movff FSR1L + 1          
  34(   3): word2 FSR2L + 1          
  35(   3): subfsr 2, 2              
  36(   3): addfsr 1, 1              
  37(   7): nop                      
  38(   9): OC_LABEL: ___return_lbl00000
  38(   9): subfsr 1, 2              
  39(   9): movff POSTDEC1           
  40(   9): word2 FSR2L + 1          
  41(   9): movff INDF1              
  42(   9): word2 FSR2L              
  43(   9): movf POSTDEC1, 1, 0      
  44(   9): lfsr 0, ..tmpdata        
  45(   9): word2 ..tmpdata          
  46(   9): movlb high( __tmp_1 )    
  47(   9): movlw ..tmpdata          
  48(   9): movwf __tmp_1, 1         
  49(   9): movlw ..tmpdata          
  50(   9): decf WREG, 0, 0          
  51(   9): bc 2                     
  52(   9): decf __tmp_1, 1, 1       
  53(   9): bnc 3                    
  54(   9): movff POSTDEC1           
  55(   9): word2 POSTDEC0           
  56(   9): bra -7                   
  57(   9): movff POSTDEC1           
  58(   9): word2 g + 1              
  59(   9): movff POSTDEC1           
  60(   9): word2 g                  
  61(   9): movff POSTDEC1           
  62(   9): word2 FSR0L + 1          
  63(   9): movff POSTDEC1           
  64(   9): word2 FSR0L              
  65(   9): movf POSTDEC1, 0, 0      
  66(   9): movff POSTDEC1           
  67(   9): word2 BSR                
  68(   9): movff POSTDEC1           
  69(   9): word2 STATUS             
  70(   9): retfie 0                 
  71(   9): OC_EFUNCT: isr
)");
}

// Branches and calls written in in-line assembly reach the object file as written, with
// relocations against the labels, which are all kept.
TEST(ObjectFile, InlineAssemblyBranchesKeepTheirLabels) {
  // No -O- is given, so the optimizer stage is on and still has to leave these branches as they
  // were written.
  scratch_dir dir;
  // The labels are reached both backwards (top) and forwards (fwd), by short branches and by the
  // two-word GOTO; the RCALL names the function itself.
  run_result r = compile(dir,
                         "void jumps(void)\n"
                         "{\n"
                         "  _asm\n"
                         "  top:\n"
                         "    bz top\n"
                         "    bra fwd\n"
                         "    goto top\n"
                         "    rcall jumps\n"
                         "  fwd:\n"
                         "    nop\n"
                         "  _endasm\n"
                         "}\n");
  // Ends the test if the assembler part does not accept one of the instructions.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Both the code section and the label entries are taken from this dump.
  const std::string d = dump(dir);
  // The distances are zero in the bytes, e000 for BZ and d000 for BRA, both low byte first; the
  // targets are in the relocations alone. GOTO has one for each of its words, at 0x4 and 0x6.
  // Symbol 2 in the last one is jumps itself.
  EXPECT_EQ(lines_between(d, "Section[4]", "Symbol Table:"),
            R"(Section[4]: .code_t.o
s_paddr=0x0
s_vaddr=0x0
s_size=14
s_scnptr=0xc4
s_relptr=0xd2
s_lnnoptr=0x10e
s_nreloc=5
s_nlnno=7
s_flags=0x20
00e000d0 00ef00f0 00d80000 1200
Reloc[0]: r_vaddr=0x0 r_symndx=13 r_offset=0 r_type=20
Reloc[1]: r_vaddr=0x2 r_symndx=14 r_offset=0 r_type=19
Reloc[2]: r_vaddr=0x4 r_symndx=13 r_offset=0 r_type=2
Reloc[3]: r_vaddr=0x6 r_symndx=13 r_offset=0 r_type=14
Reloc[4]: r_vaddr=0x8 r_symndx=2 r_offset=0 r_type=19
Line[0]: l_srcndx=0 l_lnno=5 l_paddr=0x0 l_flags=0 l_fcnndx=2
Line[1]: l_srcndx=0 l_lnno=6 l_paddr=0x2 l_flags=0 l_fcnndx=2
Line[2]: l_srcndx=0 l_lnno=7 l_paddr=0x4 l_flags=0 l_fcnndx=2
Line[3]: l_srcndx=0 l_lnno=7 l_paddr=0x6 l_flags=0 l_fcnndx=2
Line[4]: l_srcndx=0 l_lnno=8 l_paddr=0x8 l_flags=0 l_fcnndx=2
Line[5]: l_srcndx=0 l_lnno=10 l_paddr=0xa l_flags=0 l_fcnndx=2
Line[6]: l_srcndx=0 l_lnno=12 l_paddr=0xc l_flags=0 l_fcnndx=2
)");
  // The written labels come after .eof, along with the generated return label, and hold word
  // addresses in bytes: fwd is at 0xa, behind five words.
  EXPECT_EQ(lines_between(d, "Index[12]", "String Table:"),
            R"(Index[12]= '.eof' n_value=0x0 n_scnum=-2 n_type=0x0 n_sclass=107 n_numaux=0
Index[13]= 'top' n_value=0x0 n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
Index[14]= 'fwd' n_value=0xa n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
Index[15]= '___return_lbl00000' n_value=0xc n_scnum=4 n_type=0x0 n_sclass=6 n_numaux=0
)");
}

// ---- The object file's path ---------------------------------------------------------------------

// Paths have no length limit: a source deep in a long directory chain compiles in place, and
// -fo names an object file in it.
TEST(ObjectPath, LongPathsWork) {
  // The directory chain is built below the scratch directory, whose own length adds to the path.
  scratch_dir dir;
  // Each component stays well below the 255 bytes a file name may commonly have; the length comes
  // from nesting.
  const std::string part(120, 'd');
  // Three components and two slashes make 362 characters.
  const std::string deep = part + "/" + part + "/" + part;
  // Data and code are both present, so that the object file has line entries that refer to the
  // long path.
  dir.write(deep + "/t.c", "char x = 1;\nvoid f(void)\n{\n  _asm\n    nop\n  _endasm\n}\n");
  // Makes sure the test tests something: if the parts were shortened, it would stop here instead
  // of passing with an ordinary path.
  ASSERT_GT((dir.path + "/" + deep + "/t.o").size(), 260u);

  // compile() is not used because it runs in the top of the scratch directory; here the working
  // directory itself has the long path.
  run_result r = run_in(dir.file(deep), {program(ext), "t.c"}, no_leak_check);
  // The status is checked before the object file is printed.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The printer is run from the top, so the object's name contains the chain.
  const std::string d = dump(dir, deep + "/t.o");
  // The path is stored whole in the string table. The offset 49 is the same as for a short path,
  // as it depends on the strings before it.
  EXPECT_NE(d.find("aux file: x_offset=49 (DIR/" + deep + "/t.c)"), std::string::npos) << d;
  // The function's code is still tied to the source's entry.
  EXPECT_NE(d.find("Line[0]: l_srcndx=0 l_lnno=5 l_paddr=0x0"), std::string::npos) << d;

  // -fo is given a full path here, unlike the relative names in the test below.
  r = run_in(dir.file(deep), {program(ext), "-fo", dir.file(deep + "/other.o"), "t.c"},
             no_leak_check);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A name other than t.o shows that the option was followed, since t.o exists from the first run.
  EXPECT_TRUE(dir.exists(deep + "/other.o"));
}

// An object file that cannot be written is an error with its reason; nothing is left behind.
TEST(ObjectPath, FailedWriteIsAnErrorAndLeavesNoFile) {
  // An -fo argument and the system's reason text that the message has to end with.
  struct row_t {
    std::string object;
    std::string reason;
  };
  // Each row makes the write fail for a different cause; the files and directories it relies on
  // are created in the loop.
  const row_t rows[] = {
      {"no/such/dir/t.o", "No such file or directory"},
      {"plain/t.o", "Not a directory"},  // a path component is a regular file
      {"sub", "Is a directory"},
      {"empty", "Is a directory"},  // the old-object deletion removes files only
  };
  // A fresh directory per row keeps t.err and the fixtures of one case out of the next.
  for (const row_t &row : rows) {
    scratch_dir dir;
    // A regular file used as a directory in "plain/t.o".
    dir.write("plain", "");
    // Makes "sub" a directory that is not empty.
    dir.write("sub/keep", "");
    // An empty directory could be deleted by a plain remove call, which a full one would resist;
    // this is why both kinds are tried.
    std::filesystem::create_directory(dir.file("empty"));
    // The object name is relative to the scratch directory, where the compiler runs.
    run_result r = compile(dir, kFrameSource, {"-fo", row.object});
    // EXPECT is used so that the remaining rows still run after a failure.
    EXPECT_EQ(r.status, 1) << row.object;
    // The name is reported as it was given with -fo, without the directory in front.
    EXPECT_NE(r.out.find("Error [1000] unable to write object file '" + row.object + "': " +
                         row.reason + "\n"),
              std::string::npos)
        << r.out;
    // False both for a missing path and for a directory, so one check fits all rows.
    EXPECT_FALSE(std::filesystem::is_regular_file(dir.file(row.object))) << row.object;
    // The error file is written even though no object file is.
    EXPECT_TRUE(dir.exists("t.err"));
    // The directory must have survived the removal of an old object file.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("empty"))) << row.object;
  }
}

// A write that stops half-way (the file-size limit acts as a full disk) leaves no partial file.
TEST(ObjectPath, WriteThatStopsHalfWayLeavesNoPartialFile) {
  // Created before the limit is lowered; the source is written later, inside compile.
  scratch_dir dir;
  // By default SIGXFSZ ends the process that exceeds the limit, and the compiler would have no
  // chance to report or clean up.
  struct sigaction ignore = {}, old = {};
  // An ignored signal stays ignored across exec, whereas a handler function would be reset to the
  // default.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);  // inherited by the compiler: the write fails instead
  // The former limit is kept, since the change applies to this test process and what it starts.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Copying first keeps the hard limit unchanged. Only the soft one is lowered, and that can be
  // raised again without privileges.
  rlimit lowered = saved;
  lowered.rlim_cur = 600;  // room for the headers and part of the code, not for the rest
  // From here on the limit also holds for files written by this process, so kFrameSource itself,
  // written by compile as t.c, has to be shorter than 600 bytes.
  setrlimit(RLIMIT_FSIZE, &lowered);
  // With the signal ignored, the write that crosses the limit returns an error, whose text is
  // "File too large".
  run_result r = compile(dir, kFrameSource);
  // Limit and signal are put back before any check, because a test report or a later test may
  // write larger files.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  // The failed write has to reach the exit status and not just the messages.
  EXPECT_EQ(r.status, 1);
  // Without -fo the messages name the object file by its full path.
  const std::string object = dir.file("t.o");
  // The text is cut after "COFF " because the part of the file that comes next depends on where
  // the limit falls.
  EXPECT_NE(r.out.find("File '" + object + "' could not write COFF "), std::string::npos) << r.out;
  // The general error with the system's reason follows the specific one.
  EXPECT_NE(r.out.find("Error [1000] unable to write object file '" + object + "': File too large\n"),
            std::string::npos)
      << r.out;
  // The bytes written up to the limit must have been removed; a cut-off object file would
  // otherwise look like a result.
  EXPECT_FALSE(dir.exists("t.o"));
}

// ---- The optimizer stage -----------------------------------------------------------------------

// Functions without in-line assembly: empty, with a local array, with a label.
const char *const kPlainSource =
    "void empty(void)\n"
    "{\n"
    "}\n"
    "void loc(void)\n"
    "{\n"
    "  char buf[3];\n"
    "}\n"
    "void lab(void)\n"
    "{\n"
    "here:\n"
    "  ;\n"
    "}\n";

// Each function is cut into blocks once per pass iteration; the label goes with block form.
TEST(Optimizer, BasicBlockDump) {
  // Checks the dump of all three functions of kPlainSource, then that it is absent without
  // optimization.
  scratch_dir dir;
  // --tob prints the blocks on the standard output; optimization needs no option, as it is on by
  // default.
  run_result r = compile(dir, kPlainSource, {"--tob"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The start and end marks of a function are blocks of their own. `here` begins no block in lab,
  // and the jump-free body is a single one. The text has blanks at line ends, from padded operands
  // and lists of blocks, which an editor must not strip.
  EXPECT_EQ(r.out,
            R"(

++++++++++ Dump of assembly level basic blocks

BLOCK #1:
    predecessors: none

    successors: #2 
(   1): OC_BFUNCT: empty

BLOCK #2:
    predecessors: #1 
    successors: #3 
(   3): return 0                 

BLOCK #3:
    predecessors: #2 
    successors: none
(   3): OC_EFUNCT: empty

++++++++++ end of assembly level basic block dump


++++++++++ Dump of assembly level basic blocks

BLOCK #1:
    predecessors: none

    successors: #2 
(   4): OC_BFUNCT: loc

BLOCK #2:
    predecessors: #1 
    successors: #3 
(   4): movff FSR2L              
(   4): word2 POSTINC1           
(   4): movff FSR1L              
(   4): word2 FSR2L              
(   4): subfsr 2, 1              
(   4): addfsr 1, 3              
(   7): subfsr 1, 4              
(   7): movff INDF1              
(   7): word2 FSR2L              
(   7): return 0                 

BLOCK #3:
    predecessors: #2 
    successors: none
(   7): OC_EFUNCT: loc

++++++++++ end of assembly level basic block dump


++++++++++ Dump of assembly level basic blocks

BLOCK #1:
    predecessors: none

    successors: #2 
(   8): OC_BFUNCT: lab

BLOCK #2:
    predecessors: #1 
    successors: #3 
(  12): return 0                 

BLOCK #3:
    predecessors: #2 
    successors: none
(  12): OC_EFUNCT: lab

++++++++++ end of assembly level basic block dump
)");

  // Same source and directory, with the passes switched off.
  r = compile(dir, kPlainSource, {"--tob", "-O-"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Empty output shows that the dump belongs to the passes, not to code generation.
  EXPECT_EQ(r.out, "");  // no function goes through the passes
}

// A return jumps to the end of its function: the branch ends a block, its target begins one,
// and block numbers skip the leaders met twice.
TEST(Optimizer, BasicBlocksOfReturns) {
  // Both functions return explicitly, one without and one with a value; the value must stand
  // before the branch.
  scratch_dir dir;
  // -Ob- turns off the branch steps alone, so that the other passes still run and the dump is
  // still made.
  run_result r = compile(dir,
                         "char x;\n"
                         "void f(void)\n"
                         "{\n"
                         "  return;\n"
                         "}\n"
                         "char g(void)\n"
                         "{\n"
                         "  return 5;\n"
                         "}\n",
                         // Without the branch steps, which would drop the branch to the next word.
                         {"--tob", "-Ob-"});
  // The dump is part of the output just when the compilation gets as far as the optimizer.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Block #2 ends with the branch to #3, where the common return is. The end mark is #5: number 4
  // is missing from the sequence, and the edges have to use the same gap.
  EXPECT_EQ(r.out,
            R"(

++++++++++ Dump of assembly level basic blocks

BLOCK #1:
    predecessors: none

    successors: #2 
(   2): OC_BFUNCT: f

BLOCK #2:
    predecessors: #1 
    successors: #3 
(   4): OC_BRANCH block #3

BLOCK #3:
    predecessors: #2 
    successors: #5 
(   5): return 0                 

BLOCK #5:
    predecessors: #3 
    successors: none
(   5): OC_EFUNCT: f

++++++++++ end of assembly level basic block dump


++++++++++ Dump of assembly level basic blocks

BLOCK #1:
    predecessors: none

    successors: #2 
(   6): OC_BFUNCT: g

BLOCK #2:
    predecessors: #1 
    successors: #3 
(   8): movlw 5                  
(   8): OC_BRANCH block #3

BLOCK #3:
    predecessors: #2 
    successors: #5 
(   9): return 0                 

BLOCK #5:
    predecessors: #3 
    successors: none
(   9): OC_EFUNCT: g

++++++++++ end of assembly level basic block dump
)");
}

// The copy loops that save and restore a section: their literal branches become label
// branches, cut the function into blocks with edges both ways, and come out of the passes as
// they went in (dead code removal, off here, would drop the frame-pointer copy the empty body
// never reads, and dump a second iteration).
TEST(Optimizer, BasicBlocksOfTheSectionCopyLoops) {
  // The empty body puts the two loops directly behind each other, so that the blocks come from the
  // saved section alone.
  const char *const source =
      "#pragma interrupt isr save=section(\".tmpdata\")\n"
      "void isr(void)\n"
      "{\n"
      "}\n";
  // Reused for all three compilations in this test.
  scratch_dir dir;
  // -Od- is needed for a single dump with the frame-pointer copy in it.
  run_result r = compile(dir, source, {"--tob", "-Od-"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The save loop is made of blocks #7, #4 and #3: #7 counts W down, #4 the high byte, #3 copies a
  // byte and goes back to #7. The two ways out of a conditional branch give two successors, and #7
  // has two predecessors, the entry and the way back. The restore loop repeats the pattern with
  // #13, #10 and #9.
  EXPECT_EQ(r.out,
            R"(

++++++++++ Dump of assembly level basic blocks

BLOCK #1:
    predecessors: none

    successors: #2 
(   2): OC_BFUNCT: isr

BLOCK #2:
    predecessors: #1 
    successors: #7 
(   2): movff FSR2L + 1          
(   2): word2 PREINC1            
(   2): movff FSR1L + 1          
(   2): word2 FSR2L + 1          
(   2): movff FSR0L              
(   2): word2 PREINC1            
(   2): movff FSR0L + 1          
(   2): word2 PREINC1            
(   2): lfsr 0, ..tmpdata        
(   2): word2 ..tmpdata          
(   2): movlb high( __tmp_1 )    
(   2): movlw ..tmpdata          
(   2): movwf __tmp_1, 1         
(   2): movlw ..tmpdata          

BLOCK #7:
    predecessors: #3 #2 
    successors: #4 #3 
(   2): decf WREG, 0, 0          
(   2): OC_BC block #3

BLOCK #4:
    predecessors: #7 
    successors: #3 #5 
(   2): decf __tmp_1, 1, 1       
(   2): OC_BNC block #5

BLOCK #3:
    predecessors: #4 #7 
    successors: #7 
(   2): movff POSTINC0           
(   2): word2 PREINC1            
(   2): OC_BRANCH block #7

BLOCK #5:
    predecessors: #4 
    successors: #13 
(   2): movf POSTINC1, 1, 0      
(   4): movf POSTDEC1, 1, 0      
(   4): lfsr 0, ..tmpdata        
(   4): word2 ..tmpdata          
(   4): movlb high( __tmp_1 )    
(   4): movlw ..tmpdata          
(   4): movwf __tmp_1, 1         
(   4): movlw ..tmpdata          

BLOCK #13:
    predecessors: #9 #5 
    successors: #10 #9 
(   4): decf WREG, 0, 0          
(   4): OC_BC block #9

BLOCK #10:
    predecessors: #13 
    successors: #9 #11 
(   4): decf __tmp_1, 1, 1       
(   4): OC_BNC block #11

BLOCK #9:
    predecessors: #10 #13 
    successors: #13 
(   4): movff POSTDEC1           
(   4): word2 POSTDEC0           
(   4): OC_BRANCH block #13

BLOCK #11:
    predecessors: #10 
    successors: #15 
(   4): movff POSTDEC1           
(   4): word2 FSR0L + 1          
(   4): movff POSTDEC1           
(   4): word2 FSR0L              
(   4): movff POSTDEC1           
(   4): word2 FSR2L + 1          
(   4): retfie 1                 

BLOCK #15:
    predecessors: #11 
    successors: none
(   4): OC_EFUNCT: isr

++++++++++ end of assembly level basic block dump
)");

  // The branches are distances in words again: from the word after it, BC 2 reaches the copy, BNC
  // 3 the code behind the loop, and BRA -7 the first decrement. For the save loop that is 15 + 1 +
  // 2 = 18, 17 + 1 + 3 = 21 and 20 + 1 - 7 = 14.
  const std::string listing = R"(   0(   2): OC_BFUNCT: isr
   0(   2): movff FSR2L + 1          
   1(   2): word2 PREINC1            
   2(   2): movff FSR1L + 1          
   3(   2): word2 FSR2L + 1          
   4(   2): movff FSR0L              
   5(   2): word2 PREINC1            
   6(   2): movff FSR0L + 1          
   7(   2): word2 PREINC1            
   8(   2): lfsr 0, ..tmpdata        
   9(   2): word2 ..tmpdata          
  10(   2): movlb high( __tmp_1 )    
  11(   2): movlw ..tmpdata          
  12(   2): movwf __tmp_1, 1         
  13(   2): movlw ..tmpdata          
  14(   2): decf WREG, 0, 0          
  15(   2): bc 2                     
  16(   2): decf __tmp_1, 1, 1       
  17(   2): bnc 3                    
  18(   2): movff POSTINC0           
  19(   2): word2 PREINC1            
  20(   2): bra -7                   
  21(   2): movf POSTINC1, 1, 0      
  22(   4): movf POSTDEC1, 1, 0      
  23(   4): lfsr 0, ..tmpdata        
  24(   4): word2 ..tmpdata          
  25(   4): movlb high( __tmp_1 )    
  26(   4): movlw ..tmpdata          
  27(   4): movwf __tmp_1, 1         
  28(   4): movlw ..tmpdata          
  29(   4): decf WREG, 0, 0          
  30(   4): bc 2                     
  31(   4): decf __tmp_1, 1, 1       
  32(   4): bnc 3                    
  33(   4): movff POSTDEC1           
  34(   4): word2 POSTDEC0           
  35(   4): bra -7                   
  36(   4): movff POSTDEC1           
  37(   4): word2 FSR0L + 1          
  38(   4): movff POSTDEC1           
  39(   4): word2 FSR0L              
  40(   4): movff POSTDEC1           
  41(   4): word2 FSR2L + 1          
  42(   4): retfie 1                 
  43(   4): OC_EFUNCT: isr
)";
  // The same listing has to come out with the passes off and on, which shows that turning the
  // distances into labels and back loses nothing.
  for (const char *optimize : {"-O-", "-O+"}) {
    // -Od- is kept in both runs; dead code removal would make the listings differ for a reason
    // this test is not about.
    r = compile(dir, source, {"-s", optimize, "-Od-"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The option is printed to tell which of the two runs differs.
    EXPECT_EQ(r.out, listing) << optimize;
  }
}

// Branch resolution makes a call relative only when the callee's code lies in the same section
// within reach: not for an external function, nor for one in another section.
TEST(Optimizer, CallsBecomeRelativeOnlyWithinTheirSection) {
  // Calls from f cover the four cases: an undefined function, one in another section, one earlier
  // in the same section, and f itself.
  scratch_dir dir;
  // -O- shows that this step does not depend on the optimizing passes.
  run_result r = compile(dir,
                         "extern void ext(void);\n"
                         "void f2(void)\n"
                         "{\n"
                         "}\n"
                         "#pragma code other\n"
                         "void f3(void)\n"
                         "{\n"
                         "}\n"
                         "#pragma code\n"
                         "void f(void)\n"
                         "{\n"
                         "  ext();\n"
                         "  f3();\n"
                         "  f2();\n"
                         "  f();\n"
                         "}\n",
                         {"-s", "-O-"});
  // ext may stay undefined: the object file is not linked here.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // CALL takes two words and RCALL one, so the word numbers in f advance by 2, 2, 1 and 1. f3 is
  // listed last, with its own count, because its section comes after the default code section.
  EXPECT_EQ(r.out,
            R"(   0(   2): OC_BFUNCT: f2
   0(   4): return 0                 
   1(   4): OC_EFUNCT: f2
   1(  10): OC_BFUNCT: f
   1(  12): call ext, 0              
   2(  12): word2 ext                
   3(  13): call f3, 0               
   4(  13): word2 f3                 
   5(  14): rcall f2, 0              
   6(  15): rcall f, 0               
   7(  16): return 0                 
   8(  16): OC_EFUNCT: f
   0(   6): OC_BFUNCT: f3
   0(   8): return 0                 
   1(   8): OC_EFUNCT: f3
)");
  // Code bytes, relocations and symbol entries are checked against each other by index.
  const std::string d = dump(dir);
  // The first line searched for is the row of code bytes: 1200 is f2's return and 00ec the first
  // CALL. The two long calls have two relocations each, the short ones a single one, so the object
  // file reflects the choice made in the listing.
  EXPECT_EQ(lines_between(d, "120000ec", "Line[0]"),
            "120000ec 00f000ec 00f000d8 00d81200\n"
            "Reloc[0]: r_vaddr=0x2 r_symndx=33 r_offset=0 r_type=1\n"
            "Reloc[1]: r_vaddr=0x4 r_symndx=33 r_offset=0 r_type=14\n"
            "Reloc[2]: r_vaddr=0x6 r_symndx=12 r_offset=0 r_type=1\n"
            "Reloc[3]: r_vaddr=0x8 r_symndx=12 r_offset=0 r_type=14\n"
            "Reloc[4]: r_vaddr=0xa r_symndx=2 r_offset=0 r_type=19\n"
            "Reloc[5]: r_vaddr=0xc r_symndx=22 r_offset=0 r_type=19\n");
  // The indexes are those named by the relocations above. f starts at 2, behind f2's one word, and
  // ext has section 0 because it is not defined.
  for (const char *entry : {"Index[2]= 'f2' n_value=0x0 n_scnum=4 ",
                            "Index[12]= 'f3' n_value=0x0 n_scnum=5 ",
                            "Index[22]= 'f' n_value=0x2 n_scnum=4 ",
                            "Index[33]= 'ext' n_value=0x0 n_scnum=0 n_type=0x21 n_sclass=2 n_numaux=0\n"})
    EXPECT_NE(d.find(entry), std::string::npos) << entry;
}

// Functions with in-line assembly are left alone and are not dumped.
TEST(Optimizer, InlineAssemblyFunctionsAreNotCutIntoBlocks) {
  // The three functions of kFrameSource all contain in-line assembly, so not even one dump may
  // appear.
  scratch_dir dir;
  // Optimization is on by default; an empty output is therefore due to the functions, not to the
  // options.
  run_result r = compile(dir, kFrameSource, {"--tob"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Messages would show up here as well, so the text must be free of them too.
  EXPECT_EQ(r.out, "");
}

// The trace run and the optimizer go together, with and without optimization, and the code
// is the same either way for these functions.
TEST(Optimizer, TraceRunsWithAndWithoutOptimization) {
  // One source whose functions go through the passes, and one whose functions are left out of
  // them.
  for (const char *source : {kPlainSource, kFrameSource}) {
    // Element 0 is the listing made with -O-, element 1 the optimized one.
    std::string listing[2];
    for (int optimize = 0; optimize < 2; ++optimize) {
      // A new directory for each run, so that the t.o found below is from this run.
      scratch_dir dir;
      // -x turns the trace on and -s adds the listing; both go to the standard output.
      std::vector<std::string> options{"-x", "-s"};
      // -O- is added in the first round; the second relies on the default.
      if (!optimize) options.push_back("-O-");
      run_result r = compile(dir, source, options);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      // The trace must not bring error output with it.
      EXPECT_EQ(r.err, "");
      // A trace line for the start of a function proves that the trace did run.
      EXPECT_NE(r.out.find(": I_BFUNCT\n"), std::string::npos);
      EXPECT_TRUE(dir.exists("t.o"));
      // Cuts the trace off in front of the first listing line, whose word count is 0. The search
      // has to succeed, since substr throws for a position beyond the end.
      listing[optimize] = r.out.substr(r.out.find("   0("));
    }
    // The traces themselves are not compared, as they may differ with the options.
    EXPECT_EQ(listing[0], listing[1]);
  }
}

// Varlocate requests are applied newest first by the optimizer stage, also without
// optimization; a name that no symbol has draws a warning and is passed over.
TEST(Optimizer, VarlocateNamesAnUnknownSymbol) {
  // The requests are carried out in a stage that runs for -O- too, so the warnings have to be the
  // same.
  for (const char *optimize : {"-O+", "-O-"}) {
    scratch_dir dir;
    run_result r = compile(dir,
                           "char x;\n"
                           "#pragma varlocate 2 nosuch, x\n"
                           "#pragma varlocate \"sec\" other\n"
                           "void f(void)\n"
                           "{\n"
                           "}\n",
                           {optimize});
    // Unknown names do not make the compilation fail.
    EXPECT_EQ(r.status, 0) << optimize;
    // regex_match covers the whole output, so there must be exactly these two lines. The directory
    // and the line number are left open.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("[^\n]*/t\\.c:\\d+:Warning: symbol 'other' "
                                                   "unknown in varlocate\n"
                                                   "[^\n]*/t\\.c:\\d+:Warning: symbol 'nosuch' "
                                                   "unknown in varlocate\n")))
        << optimize << "\n" << r.out;
    // A request that is passed over must not keep the object file from being written.
    EXPECT_TRUE(dir.exists("t.o"));
  }
}

// C statements compiled through the optimizer, with and without optimization. Rows marked
// `waits` need selector actions that are still being written: until they exist the row
// reports what stops it and is skipped.
TEST(Optimizer, StatementsCompileWithAndWithoutOptimization) {
  // `statements` is the body of f. `listed` may be null, in which case only the success of the
  // compilation is checked.
  struct row_t {
    const char *statements;
    const char *listed;  // a line the -O- listing holds, or none
    bool waits;
  };
  // The branch rows count words: `goto out` with nothing in between gives a distance of 0, and
  // over one RCALL a distance of 1. The condition rows have no listed line; it matters that they
  // compile both ways.
  const row_t rows[] = {
      {"x = 5;", "movwf x, 1", false},
      {"x = y + 1;", "incf y, 0, 1", false},
      {"if (x) x = 1;", nullptr, false},
      {"while (x) x--;", nullptr, false},
      {"goto out; out: ;", "bra 0", false},  // a jump to the next word
      {"goto out; f2(); out: f2(); return;", "bra 1", false},  // over one word
      {"for (x = 0; x < 3; x++) y++;", nullptr, false},
      {"do { x--; } while (x != 0);", nullptr, false},
      {"switch (x) { case 1: y = 2; break; default: y = 3; }", "xorlw 1", false},
      {"x = (y > 2) && (x < 5);", nullptr, false},
      {"return;", nullptr, false},
      {"f2();", "rcall f2", false},  // a call into the same section within reach is relative
  };
  std::string waiting;
  // The combinations run independently, so that one failing statement does not hide the others.
  for (const row_t &row : rows) {
    // f2 is defined ahead of f in the same section, which is what lets the call in the last row
    // become relative. x and y are chars, so the expected operands are single bytes.
    const std::string source = std::string("char x, y;\nvoid f2(void)\n{\n}\nvoid f(void)\n{\n  ") +
                               row.statements + "\n}\n";
    for (const char *optimize : {"-O-", "-O+"}) {
      scratch_dir dir;
      // -s is given in both runs, though the listing is searched in one of them.
      run_result r = compile(dir, source, {optimize, "-s"});
      if (row.waits && r.status != 0) {
        const std::string why = replace_all(r.out + r.err, dir.path, "DIR");
        waiting += std::string(row.statements) + " (" + optimize + "): " +
                   why.substr(0, why.find('\n')) + "\n";
        continue;
      }
      // The failure message names the statement and the option, which together identify the run.
      EXPECT_EQ(r.status, 0) << row.statements << " " << optimize << "\n" << r.out << r.err;
      // Anything on the error output counts as a failure even if the status is 0.
      EXPECT_EQ(r.err, "") << row.statements;
      // The printer's heading at position 0 shows that it could read the object file; after a
      // failure dump returns a text that starts differently.
      EXPECT_EQ(dump(dir).rfind("CoffFile: t.o\n", 0), 0u) << row.statements;
      // The line is looked for in the -O- listing, because the passes may change or drop it, as
      // they do with a branch to the next word.
      if (row.listed != nullptr && std::string(optimize) == "-O-") {
        EXPECT_NE(r.out.find(row.listed), std::string::npos) << row.statements << "\n" << r.out;
      }
    }
  }
  if (!waiting.empty()) GTEST_SKIP() << "waiting for selector actions:\n" << waiting;
}

// ---- Call graph, parameter aliases and header flags of the non-extended program -------------

const std::string nonext = "vrcvzk-nonextended";

// The symbol-table index of the entry named name in a dump, or -1.
int index_of(const std::string &dumped, const std::string &name) {
  // The match refers to `dumped`, which the caller keeps alive. The name goes into the pattern as
  // it is, so it must not contain characters with a meaning there; the colon in "__f:0" has none.
  std::smatch m;
  // The quote and blank behind the name demand the whole name. With several entries of one name
  // the first is taken.
  if (!std::regex_search(dumped, m, std::regex("Index\\[(\\d+)\\]= '" + name + "' ")))
    return -1;
  // The number printed in the brackets counts auxiliary entries too, as n_nsyms and the entries'
  // references to each other do.
  return std::stoi(m[1]);
}

// The dump's line of the entry named name.
std::string entry_line(const std::string &dumped, const std::string &name) {
  // Like index_of, but for the contents of the entry.
  std::smatch m;
  // The marker cannot be equal to an entry, so a comparison with it fails and shows the missing
  // name.
  if (!std::regex_search(dumped, m, std::regex("Index\\[\\d+\\]= '" + name + "' [^\\n]*")))
    return "<no " + name + ">";
  // The index is removed, so that the expected text does not change when symbols are added in
  // front; tests that care about the order compare index_of instead.
  return std::regex_replace(m[0].str(), std::regex("^Index\\[\\d+\\]= "), "");
}

// The 18 bytes of symbol-table entry `index` of the object file, read from the file itself.
std::vector<uint8_t> raw_entry(const scratch_dir &dir, int index) {
  // The file is read again for each entry; what counts here is the object file as it is on disk.
  const std::string file = dir.read("t.o");
  // Reads four bytes as a number with the low byte first, starting from the highest one. The cast
  // to an unsigned type keeps a byte of 0x80 or more from being extended with ones.
  auto word = [&file](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file[at + i]);
    return v;
  };
  // In a COFF header the position of the symbol table is the word at offset 8, the f_symptr of the
  // dump. With 0x162 there, entry 2 starts at 0x162 + 2 * 18 = 0x186.
  const size_t at = word(8) + 18u * static_cast<size_t>(index);
  // A negative index, which index_of returns for an unknown name, gives an empty result; so does
  // an entry that would run past the end. `at` is not used before this check.
  if (index < 0 || at + 18 > file.size()) return {};
  // Auxiliary entries have the same size and are counted the same way, so they can be read with
  // this function too.
  return std::vector<uint8_t>(file.begin() + at, file.begin() + at + 18);
}

// The call-graph entries after a function's standard auxiliary entry, as
// "first word/second word", each with its bytes 8 to 17 checked to be zero.
std::vector<std::string> call_entries(const scratch_dir &dir, const std::string &function) {
  // The dump gives the function's index by name; the entries themselves are read as bytes.
  const std::string dumped = dump(dir);
  // May be -1, which raw_entry turns into an empty vector for the check below.
  const int f = index_of(dumped, function);
  std::vector<std::string> out;
  const std::vector<uint8_t> head = raw_entry(dir, f);
  // Reported as a text that no call entry can have, so that the comparison in the test fails with
  // the function's name.
  if (head.empty()) return {"<no " + function + ">"};
  // Byte 17, the last of an entry, is the count of its auxiliary entries. The first of them is the
  // usual function entry, so the loop begins at 2; a function with a count of 1 gives an empty
  // list.
  for (int k = 2; k <= head[17]; ++k) {
    // Auxiliary entries lie directly behind the function's own entry, so k is added to its index.
    const std::vector<uint8_t> e = raw_entry(dir, f + k);
    // The first two words, with the low byte first in the file.
    uint32_t w[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
      for (int b = 3; b >= 0; --b) w[i] = w[i] << 8 | e[4 * i + b];
    // Two words of eight digits, the slash and the closing zero need 18 characters.
    char text[32];
    // Upper-case hexadecimal without leading zeros, the form that hex below produces for expected
    // values.
    std::snprintf(text, sizeof text, "%X/%X", w[0], w[1]);
    out.push_back(text);
    // Bytes behind the two words must be zero; a stray value is reported with its place.
    for (size_t b = 8; b < 18; ++b) EXPECT_EQ(e[b], 0) << function << " entry " << k << " byte " << b;
  }
  return out;
}

// Writes a symbol index the way call_entries does: capital digits, no prefix, so that index 26
// becomes "1A".
std::string hex(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// The call list of f is written as symbol indexes, so the expected values are built from the
// indexes found in the dump instead of fixed numbers.
TEST(CallGraph, EntriesInRecordOrderWithIndexesFilledForward) {
  // g is defined after f, h never: h's entry, recorded last, comes first.
  scratch_dir dir;
  // g is called twice and h once after it. The repeated call must not give a second entry.
  run_result r = compile(dir,
                         "void g(void);\nvoid h(void);\n"
                         "void f(void) { g(); g(); h(); }\n"
                         "void g(void) { }\n",
                         {}, nonext);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Used for looking up the indexes; call_entries makes its own dump of the same file.
  const std::string dumped = dump(dir);
  // Both are looked up at once because the expected list needs the two of them.
  const int g = index_of(dumped, "g"), h = index_of(dumped, "h");
  // States the condition the test is about: f is written while g has no index yet, so the index
  // has to be filled in later.
  ASSERT_GT(g, index_of(dumped, "f"));
  // Section number 0 marks h as undefined. It still has an entry that f can refer to.
  EXPECT_NE(entry_line(dumped, "h").find("n_scnum=0 "), std::string::npos) << dumped;
  // Reverse order of recording: h before g, each once, with 0 as the second word.
  EXPECT_EQ(call_entries(dir, "f"), (std::vector<std::string>{hex(h) + "/0", hex(g) + "/0"}));
  // g calls nothing and has no entries beyond its standard one.
  EXPECT_EQ(call_entries(dir, "g"), std::vector<std::string>{});
}

// Covers the entries that are not plain calls: three calls through two pointers give a single
// FFFFFFFF/0, an interrupt function gets 0/2 and a low-priority one 0/1. The extended program
// writes none of them, neither for a call nor for an interrupt function that calls through a
// pointer.
TEST(CallGraph, PointerCallsInterruptsAndTheExtendedProgram) {
  // `compiler` is a reference to ext or nonext, which live as long as the program. An empty list
  // of entries means that the standard auxiliary entry stands alone.
  const struct {
    const std::string &compiler;
    const char *source;
    const char *function;
    std::vector<std::string> entries;
  } cases[] = {
      {nonext, "void (*p)(void);\nvoid (*q)(void);\nvoid k(void) { p(); q(); p(); }\n", "k",
       {"FFFFFFFF/0"}},
      {nonext, "#pragma interrupt hi\nvoid hi(void) { }\n", "hi", {"0/2"}},
      {nonext, "#pragma interruptlow lo\nvoid lo(void) { }\n", "lo", {"0/1"}},
      {nonext, "void f(void) { }\n", "f", {}},
      {ext, "void g(void);\nvoid f(void) { g(); }\n", "f", {}},
      {ext, "void (*p)(void);\n#pragma interrupt hi\nvoid hi(void) { p(); }\n", "hi", {}},
  };
  // Cases are independent, with a directory of their own.
  for (const auto &c : cases) {
    // Adds the program and the source to the messages of failures inside call_entries as well.
    SCOPED_TRACE(c.compiler + ": " + c.source);
    scratch_dir dir;
    run_result r = compile(dir, c.source, {}, c.compiler);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The whole list is compared, so surplus entries fail as well as missing ones.
    EXPECT_EQ(call_entries(dir, c.function), c.entries);
  }
}

// Two bits vary in the table: 0x4000 is set by the extended program, and 0x8000 is missing when -p
// names TavoJ22. Their combinations give the four values expected.
TEST(ObjectFile, HeaderFlagsOfBothPrograms) {
  // The options are empty or hold -p and a name; the trace text below relies on that shape.
  const struct {
    const std::string &compiler;
    std::vector<std::string> options;
    const char *flags;
  } cases[] = {
      {nonext, {}, "f_flags=0x8000"},
      {nonext, {"-p", "rastel"}, "f_flags=0x8000"},
      {nonext, {"-p", "TavoJ22"}, "f_flags=0x0000"},
      {ext, {}, "f_flags=0xc000"},
      {ext, {"-p", "TavoJ22"}, "f_flags=0x4000"},
  };
  // A single char is enough as a source, since the flags follow from the program and its options.
  for (const auto &c : cases) {
    // options[1] is read just when the options are not empty, and then it is the processor's name.
    SCOPED_TRACE(c.compiler + (c.options.empty() ? "" : " -p " + c.options[1]));
    scratch_dir dir;
    run_result r = compile(dir, "char c;\n", c.options, c.compiler);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The line feeds on both sides make the value match completely; 0x8000 would otherwise be
    // found in a longer line.
    EXPECT_NE(dump(dir).find(std::string("\n") + c.flags + "\n"), std::string::npos) << dump(dir);
  }
}

// A static parameter has two entries at one address: the alias, which is external (class 2) for
// callers, and the parameter itself with class 3.
TEST(ParameterAlias, WrittenJustBeforeItsParameterAtItsAddress) {
  // The prototype stands under another section than the definition: the aliases still go with
  // the parameters, and take no room of their own.
  scratch_dir dir;
  // f is declared under one section and defined under another, u is declared but not defined, and
  // main calls both, so both kinds of alias are needed.
  run_result r = compile(dir,
                         "#pragma udata protos\n"
                         "void f(static char a, static long b);\n"
                         "#pragma udata defs\n"
                         "char before;\n"
                         "void f(static char a, static long b) { }\n"
                         "#pragma udata\n"
                         "void u(static int x);\n"
                         "void main(void) { f(1, 2); u(3); }\n",
                         {}, nonext);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // All entries compared below come from the same dump, so their indexes can be set against each
  // other.
  const std::string dumped = dump(dir);
  // `before` takes byte 0 of section 6, so the first parameter and its alias are at 1.
  EXPECT_EQ(entry_line(dumped, "__f:0"), "'__f:0' n_value=0x1 n_scnum=6 n_type=0x2 n_sclass=2 n_numaux=0");
  // Same value, section and type as the alias; the class is what differs.
  EXPECT_EQ(entry_line(dumped, "a"), "'a' n_value=0x1 n_scnum=6 n_type=0x2 n_sclass=3 n_numaux=0");
  // The second pair follows at 2, behind the one-byte a, and has the type number of a long.
  EXPECT_EQ(entry_line(dumped, "__f:1"), "'__f:1' n_value=0x2 n_scnum=6 n_type=0x5 n_sclass=2 n_numaux=0");
  EXPECT_EQ(entry_line(dumped, "b"), "'b' n_value=0x2 n_scnum=6 n_type=0x5 n_sclass=3 n_numaux=0");
  // The order matters as well as the address: the alias stands directly in front of its parameter.
  EXPECT_EQ(index_of(dumped, "a"), index_of(dumped, "__f:0") + 1);
  EXPECT_EQ(index_of(dumped, "b"), index_of(dumped, "__f:1") + 1);
  // Size 0 shows that the prototype alone reserves nothing in the section it stood under.
  EXPECT_NE(dumped.find("Section[5]: protos\ns_paddr=0x0\ns_vaddr=0x0\ns_size=0\n"), std::string::npos)
      << dumped;
  // One byte for `before`, one for a and four for b make 6; an alias with space of its own would
  // add to that.
  EXPECT_NE(dumped.find("Section[6]: defs\ns_paddr=0x0\ns_vaddr=0x0\ns_size=6\n"), std::string::npos)
      << dumped;
  // The callee defined elsewhere allocates its alias: here it is an undefined external.
  EXPECT_EQ(entry_line(dumped, "__u:0"), "'__u:0' n_value=0x0 n_scnum=0 n_type=0x4 n_sclass=2 n_numaux=0");
}

// Here the parameter is not declared static in the source: -scs makes it so by default.
TEST(ParameterAlias, StaticDefaultCallStoresTheAliasAndPushesNothing) {
  scratch_dir dir;
  // f is defined ahead of main in the same section, so the call is listed as RCALL. The
  // non-extended program is used, whose aliases the tests above describe.
  run_result r = compile(dir, "void f(char a) { }\nvoid main(void) { f(5); }\n",
                         {"-scs", "-O-", "-s"}, nonext);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Word 0 belongs to f, which is a single return; main starts at 1. The value goes straight into
  // the alias, which needs the bank selected because it is an ordinary banked object.
  EXPECT_NE(r.out.find("   1(   2): movlb high( __f:0 )      \n"
                       "   2(   2): movlw 5                  \n"
                       "   3(   2): movwf __f:0, 1           \n"
                       "   4(   2): rcall f, 0               \n"
                       "   5(   2): return 0                 \n"),
            std::string::npos)
      << r.out;
  // The ending covers both PREINC1 and POSTINC1, the ways a byte would be pushed through FSR1.
  EXPECT_EQ(count_of(r.out, "INC1"), 0u) << r.out;
}

TEST(ObjectFile, AccessRamDefaultNeedsNoBankSelection) {
  scratch_dir dir;
  // One object without and one with an initializer, so that both default data sections are in use.
  run_result r = compile(dir, "char c;\nint i = 5;\nvoid main(void) { c = 1; i = 2; }\n",
                         {"-Oa+", "-O-", "-s"}, nonext);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Neither the instruction nor the directive for choosing a bank may occur anywhere in the
  // listing.
  EXPECT_EQ(count_of(r.out, "movlb"), 0u) << r.out;
  EXPECT_EQ(count_of(r.out, "banksel"), 0u) << r.out;
  // Operand 0 at the end selects the access bank; the usual banked form would be `movwf c, 1`.
  EXPECT_NE(r.out.find("movwf c, 0 "), std::string::npos) << r.out;
  // The value 2 has a zero high byte, which is cleared instead of being loaded, likewise through
  // the access bank.
  EXPECT_NE(r.out.find("clrf i + 1, 0 "), std::string::npos) << r.out;
  // The attribute has to be in the object file as well, or the linker would not know where the
  // sections must go.
  const std::string dumped = dump(dir);
  EXPECT_NE(dumped.find("Section[1]: .udata_t.o\n"), std::string::npos) << dumped;
  // Both default data sections carry the access attribute.
  const std::string data = lines_between(dumped, "Section[1]", "Section[3]");
  // Without -Oa+ the same section has s_flags=0x80; the added 0x8000 is also what the section
  // `fast`, declared with access, carries.
  EXPECT_NE(data.find("s_flags=0x8080\n"), std::string::npos) << data;
  // The initialized section, 0x40 without the option.
  EXPECT_NE(data.find("s_flags=0x8040\n"), std::string::npos) << data;
}

// A parameter of function type is a pointer to the function in every mode: spelled so in a
// prototype and through a typedef in the definition, or the other way round, the object is the
// one the typedef spelled in both gives.
TEST(ObjectFile, FunctionParameterIsAPointerAsDeclaredSo) {
  // All the sources share this first line, so their functions stand on the same line numbers and
  // the line entries can be equal.
  const std::string typedefs = "typedef int (*fp1)(void);\n";
  // The parameter is called, and a function is passed as the argument: both uses of a function
  // pointer are compiled.
  const std::string body = "{ return fp(); }\nint g(void) { return 3; }\nint h(void) { return f1(g); }\n";
  // The reference: prototype and definition spelled with the typedef.
  const std::string both = typedefs + "int f1(fp1);\nint f1(fp1 fp) " + body;
  // The first source spells the function type out in the prototype, the second in the definition.
  const std::vector<std::string> spellings{
      typedefs + "int f1(int (void));\nint f1(fp1 fp) " + body,
      typedefs + "int f1(fp1);\nint f1(int fp(void)) " + body,
  };
  // The option sets combine the access RAM default with the settings for parameters, since a
  // parameter's place and alias depend on them.
  const std::vector<std::vector<std::string>> option_sets{
      {}, {"-Oa+"}, {"-Oa+", "-scs"}, {"-Oa+", "-sco"}, {"-scs"}, {"-sco"}};
  // Two programs, six option sets and three sources make 36 compilations.
  for (const std::string &compiler : {ext, nonext})
    for (const auto &options : option_sets) {
      // Kept for the whole inner loop, because its t.o is printed again for each comparison.
      scratch_dir expected_dir;
      run_result expected = compile(expected_dir, both, options, compiler);
      // Without a reference there is nothing to compare with, so the test ends here.
      ASSERT_EQ(expected.status, 0) << compiler << expected.out << expected.err;
      for (const std::string &source : spellings) {
        scratch_dir dir;
        run_result r = compile(dir, source, options, compiler);
        // The number of options is printed to narrow down the set; the source follows in full.
        EXPECT_EQ(r.status, 0) << compiler << " " << options.size() << "\n" << source << r.out << r.err;
        // Messages on the error output have to agree too, so neither spelling may draw one of its
        // own.
        EXPECT_EQ(r.err, expected.err) << compiler;
        // The comparison works across two directories because dump masks their names and renumbers
        // the string offsets that depend on the length of the path.
        EXPECT_EQ(dump(dir), dump(expected_dir)) << compiler << "\n" << source;
      }
    }
}


}  // namespace
