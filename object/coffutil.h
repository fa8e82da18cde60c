// The relocatable object format: file layout, relocation types, and the in-memory image
// (`Coff`) from which an object file is written. Multi-byte fields are little-endian and
// records are packed; entries (relocations, line numbers, symbols) are kept in file form so
// that the writer can patch them in place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Relocation types of the object format (r_type of a relocation entry).
// Instruction records and the instruction-set tables carry the same numbers.
constexpr uint16_t REL_CALL = 1;
constexpr uint16_t REL_GOTO = 2;
constexpr uint16_t REL_HIGH = 3;
constexpr uint16_t REL_LOW = 4;
constexpr uint16_t REL_FILE = 10;
constexpr uint16_t REL_MOVLB = 13;
constexpr uint16_t REL_WORD2 = 14;
constexpr uint16_t REL_MOVFF1 = 15;
constexpr uint16_t REL_MOVFF2 = 16;
constexpr uint16_t REL_LFSR1 = 17;
constexpr uint16_t REL_LFSR2 = 18;
constexpr uint16_t REL_RELATIVE = 19;
constexpr uint16_t REL_CONDBRA = 20;
constexpr uint16_t REL_UPPER = 21;
constexpr uint16_t REL_SCNSIZE_LOW = 25;
constexpr uint16_t REL_SCNSIZE_HIGH = 26;
constexpr uint16_t REL_SCNSIZE_UPPER = 27;
constexpr uint16_t REL_SCNEND_LOW = 28;
constexpr uint16_t REL_SCNEND_HIGH = 29;
constexpr uint16_t REL_SCNEND_UPPER = 30;
constexpr uint16_t REL_SCNEND_LFSR1 = 31;
constexpr uint16_t REL_SCNEND_LFSR2 = 32;

// No relocation: the -1 of the instruction-set tables, stored as 0xffff in a
// 16-bit relocation field.
constexpr uint16_t REL_NONE = 0xffff;

// ---- Layout -------------------------------------------------------------------------------------

// Sizes of the records in the file.
constexpr uint32_t COFF_FILHDR_SIZE = 20;
constexpr uint32_t COFF_OPTHDR_SIZE = 16;
constexpr uint32_t COFF_SCNHDR_SIZE = 40;
constexpr uint32_t COFF_RELOC_SIZE = 12;
constexpr uint32_t COFF_LINENO_SIZE = 16;
constexpr uint32_t COFF_SYMENT_SIZE = 18;  // auxiliary entries too

constexpr uint16_t COFF_MAGIC = 0x1234;

// File-header flags.
constexpr uint16_t COFF_F_RELOCS_STRIPPED = 0x0001;
constexpr uint16_t COFF_F_EXECUTABLE = 0x0002;
constexpr uint16_t COFF_F_LINES_STRIPPED = 0x0004;
constexpr uint16_t COFF_F_LOCALS_STRIPPED = 0x0080;
constexpr uint16_t COFF_F_EXTENDED = 0x4000;  // code uses the extended instruction set
constexpr uint16_t COFF_F_GENERIC = 0x8000;   // compiled for the generic device

// Section flags: one kind bit and any of the attribute bits.
constexpr uint32_t COFF_SCN_CODE = 0x00000020;
constexpr uint32_t COFF_SCN_IDATA = 0x00000040;
constexpr uint32_t COFF_SCN_UDATA = 0x00000080;  // no raw data
constexpr uint32_t COFF_SCN_ROMDATA = 0x00000100;
constexpr uint32_t COFF_SCN_ACTREC = 0x00010000;  // a function's overlay locals; no raw data
constexpr uint32_t COFF_SCN_ABSOLUTE = 0x00001000;
constexpr uint32_t COFF_SCN_SHARED = 0x00002000;
constexpr uint32_t COFF_SCN_OVERLAY = 0x00004000;
constexpr uint32_t COFF_SCN_ACCESS = 0x00008000;

// Section kinds of set_scn_flags and getScnType; 1 to 4 are the section types of the
// symbol table (CODE_SECTION .. ROMDATA_SECTION).
constexpr int ACTREC_SECTION = 5;

// Section numbers with a meaning of their own (n_scnum).
constexpr int16_t COFF_SCNUM_UNDEFINED = 0;
constexpr int16_t COFF_SCNUM_ABSOLUTE = -1;
constexpr int16_t COFF_SCNUM_DEBUG = -2;

// Basic types, n_type bits 0 to 3.
enum : uint16_t {
  COFF_T_NONE = 0,
  COFF_T_VOID = 1,
  COFF_T_CHAR = 2,
  COFF_T_SHORT = 3,
  COFF_T_INT = 4,
  COFF_T_LONG = 5,
  COFF_T_FLOAT = 6,
  COFF_T_DOUBLE = 7,
  COFF_T_STRUCT = 8,
  COFF_T_UNION = 9,
  COFF_T_ENUM = 10,
  COFF_T_UCHAR = 12,
  COFF_T_USHORT = 13,
  COFF_T_UINT = 14,
  COFF_T_ULONG = 15,
};

// Derived types: six 2-bit fields from bit 4 upwards, outermost first.
enum : uint16_t {
  COFF_DT_POINTER = 1,
  COFF_DT_FUNCTION = 2,
  COFF_DT_ARRAY = 3,
};

// Storage classes, n_sclass.
enum : uint8_t {
  COFF_C_AUTO = 1,
  COFF_C_EXTERNAL = 2,
  COFF_C_STATIC = 3,
  COFF_C_LABEL = 6,
  COFF_C_STRUCT_MEMBER = 8,
  COFF_C_STRUCT_TAG = 10,
  COFF_C_UNION_MEMBER = 11,
  COFF_C_UNION_TAG = 12,
  COFF_C_ENUM_TAG = 15,
  COFF_C_BITFIELD = 18,
  COFF_C_BLOCK = 100,          // .bb, .eb
  COFF_C_FUNCTION = 101,       // .bf, .ef
  COFF_C_END_OF_STRUCT = 102,  // .eos
  COFF_C_FILE = 103,           // .file
  COFF_C_END_OF_FILE = 107,    // .eof
  COFF_C_SECTION = 109,
};

// Kinds of auxiliary entry (coff_has_aux).
enum : int {
  COFF_AUX_NONE = 0,
  COFF_AUX_FILE = 1,
  COFF_AUX_SECTION = 2,
  COFF_AUX_TAG = 3,
  COFF_AUX_END_OF_STRUCT = 4,
  COFF_AUX_FUNCTION = 5,
  COFF_AUX_ARRAY = 6,
  COFF_AUX_END = 7,    // .ef, .eb
  COFF_AUX_BEGIN = 8,  // .bf, .bb
  COFF_AUX_VARIABLE = 9,
  COFF_AUX_BITFIELD = 11,
};

// Field offsets in a relocation entry.
constexpr int COFF_R_VADDR = 0;   // u32
constexpr int COFF_R_SYMNDX = 4;  // u32
constexpr int COFF_R_OFFSET = 8;  // s16
constexpr int COFF_R_TYPE = 10;   // u16

// Field offsets in a line-number entry.
constexpr int COFF_L_SRCNDX = 0;   // u32
constexpr int COFF_L_LNNO = 4;     // u16
constexpr int COFF_L_PADDR = 6;    // u32
constexpr int COFF_L_FLAGS = 10;   // u16
constexpr int COFF_L_FCNNDX = 12;  // u32

// Field offsets in a symbol entry.
constexpr int COFF_N_NAME = 0;     // 8 bytes
constexpr int COFF_N_VALUE = 8;    // u32
constexpr int COFF_N_SCNUM = 12;   // s16
constexpr int COFF_N_TYPE = 14;    // u16
constexpr int COFF_N_SCLASS = 16;  // u8
constexpr int COFF_N_NUMAUX = 17;  // u8

// Field offsets in the auxiliary entries, by kind.
constexpr int COFF_X_OFFSET = 0;     // file: u32 string-table offset of the path
constexpr int COFF_X_INCLINE = 4;    // file: u32
constexpr int COFF_X_FILEFLAG = 8;   // file: u8, 1 for an included or dependent file
constexpr int COFF_X_SCNLEN = 0;     // section: u32
constexpr int COFF_X_NRELOC = 4;     // section: u16
constexpr int COFF_X_NLINNO = 6;     // section: u16
constexpr int COFF_X_TAGNDX = 0;     // end of struct, function, array, variable: u32
constexpr int COFF_X_LNNO = 4;       // array, begin, end: u16
constexpr int COFF_X_SIZE = 6;       // tag, end of struct, array, variable, bit-field: u16
constexpr int COFF_X_FSIZE = 4;      // function: u32
constexpr int COFF_X_LNNOPTR = 8;    // function: u32
constexpr int COFF_X_DIMEN = 8;      // array: four u16
constexpr int COFF_X_ENDNDX = 12;    // tag, function, begin: u32
constexpr int COFF_X_ACTSCNUM = 16;  // function: u16
constexpr int COFF_X_SRCNDX = 0;     // begin, end: u32

// Little-endian access to fields of records in file form.
inline uint16_t coff_get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t coff_get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void coff_set16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void coff_set32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// ---- The image ----------------------------------------------------------------------------------

// Headers are held by field and serialized one field at a time when written.
struct coff_filehdr_t {
  uint16_t f_magic;
  uint16_t f_nscns;
  uint32_t f_timdat;
  uint32_t f_symptr;
  uint32_t f_nsyms;  // auxiliary entries included
  uint16_t f_opthdr;
  uint16_t f_flags;
};

struct coff_opthdr_t {
  uint16_t magic;
  uint16_t vstamp;
  uint32_t proc_type;
  uint32_t rom_width_bits;
  uint32_t ram_width_bits;
};

struct coff_scnhdr_t {
  uint8_t s_name[8];  // in place (NUL-padded), or four zeros and a string-table offset
  uint32_t s_paddr;
  uint32_t s_vaddr;
  uint32_t s_size;
  uint32_t s_scnptr;
  uint32_t s_relptr;
  uint32_t s_lnnoptr;
  uint16_t s_nreloc;
  uint16_t s_nlnno;
  uint32_t s_flags;
};

// One section: its header and its arrays in file form.
struct coff_section_t {
  coff_scnhdr_t header{};
  std::vector<uint8_t> relocs;  // s_nreloc entries
  std::vector<uint8_t> lines;   // s_nlnno entries
  std::vector<uint8_t> data;    // raw data: s_size bytes, or none for udata and activation records
};

struct Coff {
  std::string path;
  coff_filehdr_t filehdr{};
  coff_opthdr_t opthdr{};
  std::vector<coff_section_t> sections;  // f_nscns, the first is section 1
  std::vector<uint8_t> symbols;          // f_nsyms entries of 18 bytes
  std::vector<uint8_t> strings;          // the string table, length first; empty: none
};

// A new empty image; none (after "Out of memory.") when memory runs out.
Coff *coff_create();
void coff_free(Coff *image);
void coff_free_section(coff_section_t *section);

// Section flags: kind 1 code, 2 idata, 3 udata, 4 romdata, 5 activation record.
void set_scn_flags(coff_scnhdr_t *header, int kind, int absolute, int shared, int overlay,
                   int access);
int getScnType(const coff_scnhdr_t *header);
int isScnActRec(const coff_scnhdr_t *header);
int isScnAbs(const coff_scnhdr_t *header);
int isScnShared(const coff_scnhdr_t *header);
int isScnOverlay(const coff_scnhdr_t *header);

// Predicates on a symbol entry in file form.
int coff_isAry(const uint8_t *entry);
int coff_isFcn(const uint8_t *entry);
int coff_is_tag(const uint8_t *entry);
int coff_is_sue_var(const uint8_t *entry);
int coff_isScn(const uint8_t *entry);
int coff_isRelocatable(const uint8_t *entry);
// The kind of the entry's auxiliary entries (COFF_AUX_*); COFF_AUX_NONE when it has none.
int coff_has_aux(const uint8_t *entry);

// File-header flag predicates.
int coff_hasRelocation(const Coff *image);
int coff_isExecutable(const Coff *image);
int coff_hasLineNumbers(const Coff *image);
int coff_hasLocalSymbols(const Coff *image);

// Names through the image's string table.
std::string coff_symbol_name(const Coff *image, const uint8_t *entry);
std::string coff_section_name(const Coff *image, const coff_scnhdr_t *header);
std::string coff_string_at(const Coff *image, uint32_t offset);

// Completes the layout: file offsets, counts, the time stamp and the functions' x_lnnoptr.
void coff_preWrite(Coff *image);
void coff_fixupAuxFcns(Coff *image);
// Writes the image to its path: 1 on success. On failure 0, with errno telling why and no
// file left at the path (a partly written regular file is removed).
int coff_write(Coff *image);

// Reader and dump of the format, for tests and inspection.
Coff *coff_read(const char *path);
void coff_print(const Coff *image);
