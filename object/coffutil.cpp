/*
 * Builds, reads, writes and prints COFF object images. File, optional and section headers are
 * decoded into structs, while symbols, relocations, line numbers and strings stay as raw file
 * bytes, reached through coff_get16 and coff_get32. Before coff_write, coff_preWrite must run: it
 * turns the sizes and counts in the headers into file offsets, and the writer then puts the parts
 * out sequentially in that same order. Reading goes the other way, seeking to the offsets the
 * headers give. Failures are reported by a null image or a 0 result, mostly with a printed
 * message.
 */
#include "object/coffutil.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "support/assert.h"
#include "support/platform.h"

// ---- Image --------------------------------------------------------------------------------------

Coff *coff_create() {
  // The nothrow form gives null when memory runs out, so callers test the result. The caller owns
  // the image and releases it with coff_free.
  Coff *image = new (std::nothrow) Coff();
  if (image == nullptr) std::printf("Out of memory.\n");
  return image;
}

// Swapping with an empty vector gives the memory back at once, which clear() need not do. The
// header keeps its sizes and counts, so they no longer match the section's contents.
void coff_free_section(coff_section_t *section) {
  std::vector<uint8_t>().swap(section->relocs);
  std::vector<uint8_t>().swap(section->lines);
  std::vector<uint8_t>().swap(section->data);
}

// Null is accepted; the guard in s_read relies on this once it has handed its image over.
void coff_free(Coff *image) {
  if (image == nullptr) return;
  for (coff_section_t &s : image->sections) coff_free_section(&s);
  delete image;
}

// ---- Sections -----------------------------------------------------------------------------------

void set_scn_flags(coff_scnhdr_t *header, int kind, int absolute, int shared, int overlay,
                   int access) {
  // Indexed by section kind, with slot 0 a filler because kinds start at 1. The order must match
  // getScnType: kind 2 sets COFF_SCN_IDATA here and comes back as 2 there.
  static const uint32_t kinds[] = {
      0, COFF_SCN_CODE, COFF_SCN_IDATA, COFF_SCN_UDATA, COFF_SCN_ROMDATA, COFF_SCN_ACTREC};
  VRC_ASSERT(kind >= 1 && kind <= ACTREC_SECTION);
  uint32_t flags = kinds[kind];
  if (absolute) flags |= COFF_SCN_ABSOLUTE;
  if (shared) flags |= COFF_SCN_SHARED;
  if (overlay) flags |= COFF_SCN_OVERLAY;
  if (access) flags |= COFF_SCN_ACCESS;
  // The flags are replaced, not added to: whatever the header held before is lost.
  header->s_flags = flags;
}

// The inverse of the kind table in set_scn_flags. The first matching flag decides, and a header
// with none of them gives 0.
int getScnType(const coff_scnhdr_t *header) {
  const uint32_t f = header->s_flags;
  if (f & COFF_SCN_CODE) return 1;
  if (f & COFF_SCN_IDATA) return 2;
  if (f & COFF_SCN_UDATA) return 3;
  if (f & COFF_SCN_ROMDATA) return 4;
  if (f & COFF_SCN_ACTREC) return ACTREC_SECTION;
  return 0;
}

int isScnActRec(const coff_scnhdr_t *header) { return (header->s_flags & COFF_SCN_ACTREC) != 0; }
int isScnAbs(const coff_scnhdr_t *header) { return (header->s_flags & COFF_SCN_ABSOLUTE) != 0; }
int isScnShared(const coff_scnhdr_t *header) { return (header->s_flags & COFF_SCN_SHARED) != 0; }
int isScnOverlay(const coff_scnhdr_t *header) { return (header->s_flags & COFF_SCN_OVERLAY) != 0; }

// Sections whose size is only an extent: they take no room in the raw-data area.
static bool s_has_no_raw(const coff_scnhdr_t *header) {
  return (header->s_flags & (COFF_SCN_UDATA | COFF_SCN_ACTREC)) != 0;
}

// ---- Symbol predicates --------------------------------------------------------------------------

static uint16_t s_type(const uint8_t *e) { return coff_get16(e + COFF_N_TYPE); }
// The type word holds a 4-bit base type and above it 2-bit derivations, level 0 lowest. For
// 0x0090, level 0 is (0x90 >> 4) & 3 = 1 and level 1 is (0x90 >> 6) & 3 = 2.
static unsigned s_derived(uint16_t type, int level) { return (type >> (4 + 2 * level)) & 3u; }

int coff_isAry(const uint8_t *entry) {
  const uint16_t t = s_type(entry);
  // Six levels of 2 bits and the 4-bit base fill the 16-bit word. An array at any depth counts, so
  // a pointer to an array does too.
  for (int level = 0; level < 6; ++level)
    if (s_derived(t, level) == COFF_DT_ARRAY) return 1;
  return 0;
}

// Level 0 is the outermost derivation: a function returning a pointer qualifies, a pointer to a
// function does not.
int coff_isFcn(const uint8_t *entry) { return s_derived(s_type(entry), 0) == COFF_DT_FUNCTION; }

int coff_is_tag(const uint8_t *entry) {
  const uint8_t c = entry[COFF_N_SCLASS];
  return c == COFF_C_STRUCT_TAG || c == COFF_C_UNION_TAG || c == COFF_C_ENUM_TAG;
}

// Looks at the base type alone, so pointers to a struct, union or enum qualify as well. The range
// test needs the codes from COFF_T_STRUCT to COFF_T_ENUM to stay contiguous.
int coff_is_sue_var(const uint8_t *entry) {
  const unsigned base = s_type(entry) & 0xfu;
  return base >= COFF_T_STRUCT && base <= COFF_T_ENUM;
}

int coff_isScn(const uint8_t *entry) { return entry[COFF_N_SCLASS] == COFF_C_SECTION; }

int coff_isRelocatable(const uint8_t *entry) {
  // Section numbers are signed: 0xFFFF must be read as -1, or the test for a real section, scnum >
  // 0, would accept it.
  const int16_t scnum = static_cast<int16_t>(coff_get16(entry + COFF_N_SCNUM));
  switch (entry[COFF_N_SCLASS]) {
    case COFF_C_EXTERNAL:
    case COFF_C_STATIC:
    case COFF_C_LABEL:
    case COFF_C_BLOCK:
    case COFF_C_FUNCTION: return scnum > 0;
    default: return 0;
  }
}

// The marker names are short, so they always stand in place.
static bool s_named(const uint8_t *entry, const char *name) {
  // The name field is 8 bytes and has no terminator when full; the ninth byte stays zero and ends
  // the string for strcmp.
  char in_place[9] = {};
  std::memcpy(in_place, entry + COFF_N_NAME, 8);
  return std::strcmp(in_place, name) == 0;
}

// Finds the layout of the entries that follow a symbol. The order of the tests matters, as an
// entry can satisfy several: an array of structs also passes coff_is_sue_var but must be reported
// as an array. COFF_AUX_NONE can also mean that auxiliary entries exist but no test recognised
// them.
int coff_has_aux(const uint8_t *entry) {
  if (entry[COFF_N_NUMAUX] == 0) return COFF_AUX_NONE;
  const uint8_t c = entry[COFF_N_SCLASS];
  if (c == COFF_C_FILE) return COFF_AUX_FILE;
  if (c == COFF_C_END_OF_STRUCT) return COFF_AUX_END_OF_STRUCT;
  if (c == COFF_C_BITFIELD) return COFF_AUX_BITFIELD;
  if (coff_isAry(entry)) return COFF_AUX_ARRAY;
  if (coff_isFcn(entry)) return COFF_AUX_FUNCTION;
  if (s_named(entry, ".bf")) return COFF_AUX_BEGIN;
  if (s_named(entry, ".ef")) return COFF_AUX_END;
  if (s_named(entry, ".bb")) return COFF_AUX_BEGIN;
  if (s_named(entry, ".eb")) return COFF_AUX_END;
  if (coff_is_tag(entry)) return COFF_AUX_TAG;
  if (coff_is_sue_var(entry)) return COFF_AUX_VARIABLE;
  if (coff_isScn(entry)) return COFF_AUX_SECTION;
  return COFF_AUX_NONE;
}

// The relocation, line number and local symbol flags record what was stripped, so those tests are
// inverted: f_flags of 0 means all three are present, while the image is not executable.
int coff_hasRelocation(const Coff *image) {
  return (image->filehdr.f_flags & COFF_F_RELOCS_STRIPPED) == 0;
}
int coff_isExecutable(const Coff *image) {
  return (image->filehdr.f_flags & COFF_F_EXECUTABLE) != 0;
}
int coff_hasLineNumbers(const Coff *image) {
  return (image->filehdr.f_flags & COFF_F_LINES_STRIPPED) == 0;
}
int coff_hasLocalSymbols(const Coff *image) {
  return (image->filehdr.f_flags & COFF_F_LOCALS_STRIPPED) == 0;
}

// ---- Names --------------------------------------------------------------------------------------

std::string coff_string_at(const Coff *image, uint32_t offset) {
  const std::vector<uint8_t> &s = image->strings;
  // The table begins with its own 4-byte length and offsets count from there, so offsets 0 to 3
  // name no string. They give an empty result, as do offsets past the end.
  if (offset < 4 || offset >= s.size()) return std::string();
  const char *begin = reinterpret_cast<const char *>(s.data()) + offset;
  // The length is bounded by what is left of the table, so a last string without a terminator ends
  // with the table.
  return std::string(begin, strnlen(begin, s.size() - offset));
}

// An 8-byte name field holds either the text itself or, when its first four bytes are zero, a
// string table offset in the last four. A zero word followed by 10 thus names the string at offset
// 10, and an all-zero field gives an empty name.
static std::string s_name_field(const Coff *image, const uint8_t *field, size_t in_place_max) {
  if (coff_get32(field) == 0 && field[0] == 0 && field[1] == 0)
    return coff_string_at(image, coff_get32(field + 4));
  const char *text = reinterpret_cast<const char *>(field);
  return std::string(text, strnlen(text, in_place_max));
}

std::string coff_symbol_name(const Coff *image, const uint8_t *entry) {
  return s_name_field(image, entry + COFF_N_NAME, 8);
}

std::string coff_section_name(const Coff *image, const coff_scnhdr_t *header) {
  return s_name_field(image, header->s_name, 8);
}

// ---- Layout -------------------------------------------------------------------------------------

void coff_fixupAuxFcns(Coff *image) {
  // Writes into each placed function's auxiliary entry the file offset of its first line number.
  // The sections' s_lnnoptr must be final by then, and each section's lines must hold s_nlnno
  // entries.
  if (image->sections.empty()) return;
  // The smaller of the declared count and the whole entries held, so that the walks below stay
  // inside the symbol bytes.
  const uint32_t nsyms = std::min<uint32_t>(
      image->filehdr.f_nsyms, static_cast<uint32_t>(image->symbols.size() / COFF_SYMENT_SIZE));
  auto scnum_of = [&](uint32_t i) {
    return static_cast<int16_t>(coff_get16(&image->symbols[i * COFF_SYMENT_SIZE + COFF_N_SCNUM]));
  };
  // The first line of each symbol in its own section, plus one (0: none), from one walk of the
  // lines: a section may hold thousands of functions, and a walk per function cost their square.
  std::vector<uint32_t> first(nsyms, 0);
  for (size_t j = 0; j < image->sections.size(); ++j) {
    const coff_section_t &s = image->sections[j];
    for (uint32_t k = 0; k < s.header.s_nlnno; ++k) {
      const uint32_t i = coff_get32(&s.lines[k * COFF_LINENO_SIZE + COFF_L_FCNNDX]);
      // Section numbers start at 1, hence j + 1. A line counts only if it stands in the section
      // its symbol belongs to, and the first such line is kept. If symbol 12 lies in section 2 and
      // its lines start at index 5 there, first[12] becomes 6.
      if (i < nsyms && first[i] == 0 && scnum_of(i) == static_cast<long>(j) + 1) first[i] = k + 1;
    }
  }
  // Auxiliary entries share the table with symbols, so the step jumps over them; read as symbols,
  // their bytes would give meaningless classes and types.
  for (uint32_t i = 0; i < nsyms; i += 1 + image->symbols[i * COFF_SYMENT_SIZE + COFF_N_NUMAUX]) {
    uint8_t *entry = &image->symbols[i * COFF_SYMENT_SIZE];
    // A function declared to have an auxiliary entry may be the last in the table; without the
    // bound the write below would land past its end.
    if (coff_has_aux(entry) != COFF_AUX_FUNCTION || i + 1 >= nsyms) continue;
    uint8_t *aux = entry + COFF_SYMENT_SIZE;
    const int16_t scnum = scnum_of(i);
    // A function that never got its code placed has no lines to point at.
    if (scnum < 1 || static_cast<size_t>(scnum) > image->sections.size() || first[i] == 0) continue;
    const coff_section_t &s = image->sections[static_cast<size_t>(scnum) - 1];
    // Takes the one added to first[i] off again: with first[i] = 6 the pointer is the section's
    // line start plus five entries.
    coff_set32(aux + COFF_X_LNNOPTR, s.header.s_lnnoptr + COFF_LINENO_SIZE * (first[i] - 1));
  }
}

// Fixes the file layout: headers, raw data, relocations, line numbers, symbols, strings. Sizes and
// counts must be final, since the offsets are computed from them; changing one afterwards requires
// another call before writing.
void coff_preWrite(Coff *image) {
  coff_filehdr_t &fh = image->filehdr;
  const uint32_t nscns = static_cast<uint32_t>(image->sections.size());
  VRC_ASSERT(nscns == fh.f_nscns);
  uint32_t raw_length = 0, reloc_length = 0, line_length = 0;
  // The first pass totals each kind of part, because all raw data comes before the first
  // relocation and all relocations before the first line number.
  for (const coff_section_t &s : image->sections) {
    if (!s_has_no_raw(&s.header)) raw_length += s.header.s_size;
    reloc_length += COFF_RELOC_SIZE * s.header.s_nreloc;
    line_length += COFF_LINENO_SIZE * s.header.s_nlnno;
  }
  const uint32_t raw_start = COFF_FILHDR_SIZE + COFF_OPTHDR_SIZE + COFF_SCNHDR_SIZE * nscns;
  const uint32_t reloc_start = raw_start + raw_length;
  const uint32_t line_start = reloc_start + reloc_length;
  const uint32_t symbol_start = line_start + line_length;

  fh.f_timdat = static_cast<uint32_t>(std::time(nullptr));
  // Without symbols the pointer is 0, and the strings start where the symbols would have. The
  // reader then has to find that place from the ends of the other parts.
  fh.f_symptr = fh.f_nsyms != 0 ? symbol_start : 0;
  fh.f_opthdr = COFF_OPTHDR_SIZE;

  // The second pass hands out the space. With raw sizes 100 and 50, the sections get raw_start and
  // raw_start + 100, and relocations begin at raw_start + 150.
  uint32_t raw = raw_start, reloc = reloc_start, line = line_start;
  for (coff_section_t &s : image->sections) {
    coff_scnhdr_t &h = s.header;
    const bool no_raw = s_has_no_raw(&h);
    // An offset of 0 tells the writer and the reader that the section has no bytes in the file,
    // even when s_size gives an extent in memory.
    h.s_scnptr = (h.s_size != 0 && !no_raw) ? raw : 0;
    if (!no_raw) raw += h.s_size;
    h.s_relptr = h.s_nreloc != 0 ? reloc : 0;
    reloc += COFF_RELOC_SIZE * h.s_nreloc;
    h.s_lnnoptr = h.s_nlnno != 0 ? line : 0;
    line += COFF_LINENO_SIZE * h.s_nlnno;
  }
  // Must follow the loop above, as it reads the s_lnnoptr values just assigned.
  coff_fixupAuxFcns(image);
  fh.f_magic = COFF_MAGIC;
}

// ---- Writing ------------------------------------------------------------------------------------

namespace {

// Collects one part in memory and appends it to the file. It does not seek, so the parts have to
// be written in exactly the order coff_preWrite laid them out.
struct writer_t {
  FILE *file;
  std::vector<uint8_t> bytes;  // the part being written
  int err;                     // errno of the first failure

  // Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
  void u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  // Writes the collected part; a full disk shows up at the flush at the latest.
  bool flush() {
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Cleared after a failure too, so the next part starts empty.
    bytes.clear();
    ok = ok && std::fflush(file) == 0;
    // Keeps the first failure, and puts EIO where errno says nothing, because coff_write takes err
    // == 0 for success.
    if (!ok && err == 0) err = errno != 0 ? errno : EIO;
    return ok;
  }
  bool put(const uint8_t *p, size_t n) {
    bytes.insert(bytes.end(), p, p + n);
    return flush();
  }
};

// The order and widths of the fields are the file format; s_read decodes them in the same
// sequence. The name goes out as 8 raw bytes since it may hold a string table offset instead of
// text.
void s_put_scnhdr(writer_t &w, const coff_scnhdr_t &h) {
  w.bytes.insert(w.bytes.end(), h.s_name, h.s_name + 8);
  w.u32(h.s_paddr);
  w.u32(h.s_vaddr);
  w.u32(h.s_size);
  w.u32(h.s_scnptr);
  w.u32(h.s_relptr);
  w.u32(h.s_lnnoptr);
  w.u16(h.s_nreloc);
  w.u16(h.s_nlnno);
  w.u32(h.s_flags);
}

// Each part as it goes to the file; false after the failure message.
bool s_write_parts(writer_t &w, const Coff *image) {
  const char *path = image->path.c_str();
  auto fail = [path](const char *text) {
    std::printf(text, path);
    return false;
  };
  const coff_filehdr_t &fh = image->filehdr;
  w.u16(fh.f_magic);
  w.u16(fh.f_nscns);
  w.u32(fh.f_timdat);
  w.u32(fh.f_symptr);
  w.u32(fh.f_nsyms);
  w.u16(fh.f_opthdr);
  w.u16(fh.f_flags);
  if (!w.flush()) return fail("File '%s' could not write COFF file header.\n");

  const coff_opthdr_t &oh = image->opthdr;
  w.u16(oh.magic);
  w.u16(oh.vstamp);
  w.u32(oh.proc_type);
  w.u32(oh.rom_width_bits);
  w.u32(oh.ram_width_bits);
  if (!w.flush()) return fail("File '%s' could not write COFF optional file header.\n");

  // One loop per kind of part, matching the grouped layout; writing a section's header, data and
  // relocations together would contradict the offsets.
  for (const coff_section_t &s : image->sections) {
    s_put_scnhdr(w, s.header);
    if (!w.flush()) return fail("File '%s' could not write COFF section header.\n");
  }
  for (const coff_section_t &s : image->sections) {
    // Skips what was given no file offset: an uninitialised section has a size but no bytes here.
    if (s.header.s_scnptr == 0 || s.header.s_size == 0) continue;
    VRC_ASSERT(s.data.size() >= s.header.s_size);
    if (!w.put(s.data.data(), s.header.s_size))
      return fail("File '%s' could not write COFF raw data.\n");
  }
  for (const coff_section_t &s : image->sections) {
    if (s.header.s_nreloc == 0) continue;
    const size_t n = COFF_RELOC_SIZE * s.header.s_nreloc;
    VRC_ASSERT(s.relocs.size() >= n);
    if (!w.put(s.relocs.data(), n))
      return fail("File '%s' could not write COFF relocation entries.\n");
  }
  for (const coff_section_t &s : image->sections) {
    if (s.header.s_nlnno == 0) continue;
    const size_t n = COFF_LINENO_SIZE * s.header.s_nlnno;
    VRC_ASSERT(s.lines.size() >= n);
    if (!w.put(s.lines.data(), n)) return fail("File '%s' could not write COFF line numbers.\n");
  }
  if (fh.f_nsyms != 0) {
    const size_t n = static_cast<size_t>(COFF_SYMENT_SIZE) * fh.f_nsyms;
    VRC_ASSERT(image->symbols.size() >= n);
    if (!w.put(image->symbols.data(), n))
      return fail("File '%s' could not write COFF symbol table.\n");
  }
  // The table's own length word, which counts itself, decides how much is written, not the size of
  // the vector.
  const uint32_t string_length = image->strings.size() >= 4 ? coff_get32(image->strings.data()) : 0;
  if (string_length != 0) {
    VRC_ASSERT(image->strings.size() >= string_length);
    if (!w.put(image->strings.data(), string_length))
      return fail("File '%s' could not write COFF string table.\n");
  }
  return true;
}

}  // namespace

// Written under a hidden name and renamed into place when whole (platform_open_output): a run
// that ends half-way, however, leaves no partial object under the name.
int coff_write(Coff *image) {
  // Gives 1 on success, 0 on failure. Once the output is open, each path has to settle it with
  // platform_finish_run_file, passing true only for a complete object.
  const int fd = platform_open_output(object_file, image->path.c_str(), false);
  if (fd < 0) return 0;
  FILE *file = fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved because close and the clean-up may change errno before the caller looks at it.
    const int err = errno;
    close(fd);
    platform_finish_run_file(object_file, false);
    errno = err;
    return 0;
  }
  // What was written is no object: emptied before it is settled, as it may be written in place
  // (a device or FIFO is only written on).
  auto discard = [file]() {
    // Buffered bytes must go out before the truncation, or fclose would write them into the
    // emptied file.
    std::fflush(file);
    if (ftruncate(fileno(file), 0) != 0) {
      // Settled as it is.
    }
    std::fclose(file);
    platform_finish_run_file(object_file, false);
  };
  writer_t w{file, {}, 0};
  // A stale value from earlier calls would otherwise be recorded by flush as the reason for a
  // failure.
  errno = 0;
  bool ok;
  try {
    ok = s_write_parts(w, image);
  } catch (...) {
    // Memory ran out for a part.
    discard();
    throw;
  }
  if (!ok) {
    discard();
  } else if (std::fclose(file) != 0) {
    // The stream is gone even when fclose fails, so discard, which uses it, cannot be called here.
    w.err = errno;
    platform_finish_run_file(object_file, false);
  } else {
    // Putting the finished file in place can fail as well; a nonzero result makes the whole write
    // fail.
    w.err = platform_finish_run_file(object_file, true);
  }
  if (w.err == 0) return 1;
  // Set last, from the saved value, since the clean-up calls may have overwritten errno.
  errno = w.err;
  return 0;
}

// ---- Reading ------------------------------------------------------------------------------------

namespace {

// Loads one stretch of the file at a time and decodes it through the cursor p. The decoders do not
// check bounds, so the read before them must cover the fields taken. The next read replaces the
// buffer, so bytes to keep are copied out first.
struct reader_t {
  FILE *file;
  const uint8_t *p = nullptr;
  std::vector<uint8_t> buffer;

  bool read(long offset, size_t n) {
    buffer.assign(n, 0);
    p = buffer.data();
    // An empty part succeeds without touching the file, so an image without symbols needs no valid
    // offset for them.
    if (n == 0) return true;
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(buffer.data(), 1, n, file) == n;
  }
  // Continues where the previous read stopped, without a seek.
  bool read_next(size_t n) {
    buffer.assign(n, 0);
    p = buffer.data();
    return std::fread(buffer.data(), 1, n, file) == n;
  }
  uint16_t u16() {
    uint16_t v = coff_get16(p);
    p += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t v = coff_get32(p);
    p += 4;
    return v;
  }
};

Coff *s_read(reader_t &r, const char *path) {
  auto fail = [path](const char *text) {
    std::printf(text, path);
    return nullptr;
  };
  Coff *image = coff_create();
  if (image == nullptr) return nullptr;
  // Frees the half-filled image on each early return and when an allocation throws; it is disarmed
  // just before the image is returned.
  struct guard_t {
    Coff *image;
    ~guard_t() { coff_free(image); }
  } guard{image};
  image->path = path;

  if (!r.read(0, COFF_FILHDR_SIZE)) return fail("File '%s', could not read COFF file header.\n");
  coff_filehdr_t &fh = image->filehdr;
  fh.f_magic = r.u16();
  fh.f_nscns = r.u16();
  fh.f_timdat = r.u32();
  fh.f_symptr = r.u32();
  fh.f_nsyms = r.u32();
  fh.f_opthdr = r.u16();
  fh.f_flags = r.u16();
  if (fh.f_magic != COFF_MAGIC)
    return fail("File '%s', does not appear to be a valid COFF file.\n");
  // The section headers are sought at a fixed distance from the start, so an optional header of
  // another length cannot be accepted.
  if (fh.f_opthdr != COFF_OPTHDR_SIZE)
    return fail("File '%s', missing COFF optional file header.\n");
  if (!r.read_next(COFF_OPTHDR_SIZE))
    return fail("File '%s', could not read COFF optional file header.\n");
  coff_opthdr_t &oh = image->opthdr;
  oh.magic = r.u16();
  oh.vstamp = r.u16();
  oh.proc_type = r.u32();
  oh.rom_width_bits = r.u32();
  oh.ram_width_bits = r.u32();

  image->sections.resize(fh.f_nscns);
  const long headers = COFF_FILHDR_SIZE + COFF_OPTHDR_SIZE;
  for (uint16_t i = 0; i < fh.f_nscns; ++i) {
    if (!r.read(headers + static_cast<long>(COFF_SCNHDR_SIZE) * i, COFF_SCNHDR_SIZE))
      return fail("File '%s', could not read section header.\n");
    coff_scnhdr_t &h = image->sections[i].header;
    std::memcpy(h.s_name, r.p, 8);
    r.p += 8;
    h.s_paddr = r.u32();
    h.s_vaddr = r.u32();
    h.s_size = r.u32();
    h.s_scnptr = r.u32();
    h.s_relptr = r.u32();
    h.s_lnnoptr = r.u32();
    h.s_nreloc = r.u16();
    h.s_nlnno = r.u16();
    h.s_flags = r.u32();
  }

  // The string table follows the symbols; without symbols it follows whatever part is last.
  long strings = static_cast<long>(fh.f_symptr) + static_cast<long>(COFF_SYMENT_SIZE) * fh.f_nsyms;
  // Starts at the end of the headers and moves to the furthest end of any part present. With raw
  // data at 200 of size 100 and line numbers at 300 of size 28, the strings are sought at 328.
  if (fh.f_nsyms == 0) {
    strings = headers + static_cast<long>(COFF_SCNHDR_SIZE) * fh.f_nscns;
    for (const coff_section_t &s : image->sections) {
      const coff_scnhdr_t &h = s.header;
      if (h.s_scnptr) strings = std::max(strings, static_cast<long>(h.s_scnptr + h.s_size));
      if (h.s_relptr)
        strings = std::max(strings, static_cast<long>(h.s_relptr + COFF_RELOC_SIZE * h.s_nreloc));
      if (h.s_lnnoptr)
        strings = std::max(strings, static_cast<long>(h.s_lnnoptr + COFF_LINENO_SIZE * h.s_nlnno));
    }
  }
  if (!r.read(strings, 4)) return fail("File '%s', could not read COFF string table length.\n");
  const uint32_t length = coff_get32(r.p);
  if (length != 0) {
    // The length includes its own 4 bytes, so 1 to 3 are invalid. Reading again from the same
    // offset keeps the length word in front, as coff_string_at expects; a length of 0 leaves the
    // table empty.
    if (length < 4 || !r.read(strings, length))
      return fail("File '%s', could not read COFF string table.\n");
    image->strings = r.buffer;
  }

  if (!r.read(fh.f_symptr, static_cast<size_t>(COFF_SYMENT_SIZE) * fh.f_nsyms))
    return fail("File '%s', could not read symbol table.\n");
  image->symbols = r.buffer;

  for (coff_section_t &s : image->sections) {
    const coff_scnhdr_t &h = s.header;
    if (h.s_scnptr != 0 && h.s_size != 0) {
      if (!r.read(h.s_scnptr, h.s_size)) return fail("File '%s', could not read raw data.\n");
      s.data = r.buffer;
    }
    if (h.s_nlnno != 0) {
      if (!r.read(h.s_lnnoptr, COFF_LINENO_SIZE * h.s_nlnno))
        return fail("File '%s', could not read line numbers.\n");
      s.lines = r.buffer;
    }
    if (h.s_nreloc != 0) {
      if (!r.read(h.s_relptr, COFF_RELOC_SIZE * h.s_nreloc))
        return fail("File '%s', could not read relocation info.\n");
      s.relocs = r.buffer;
    }
  }
  // From here the caller owns the image.
  guard.image = nullptr;
  return image;
}

}  // namespace

Coff *coff_read(const char *path) {
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::printf("Could not open file '%s'.\n", path);
    return nullptr;
  }
  reader_t r{file, nullptr, {}};
  Coff *image = nullptr;
  // A failed allocation is caught here so that the file is still closed; image is then still null,
  // the guard having freed the partial one.
  try {
    image = s_read(r, path);
  } catch (const std::bad_alloc &) {
    std::printf("Out of memory.\n");
  }
  std::fclose(file);
  return image;
}

// ---- Printing -----------------------------------------------------------------------------------

namespace {

// Groups of 4 bytes, 32 to a row, with a newline after the last byte even in a short row. Nothing
// is printed for n = 0.
void s_print_hex(const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    std::printf("%02x", p[i]);
    if (i + 1 == n || (i + 1) % 32 == 0)
      std::printf("\n");
    else if ((i + 1) % 4 == 0)
      std::printf(" ");
  }
}

// The kind comes from the owning symbol and applies to all of its auxiliary entries. An
// unrecognised kind, COFF_AUX_NONE included, is dumped in hex.
void s_print_aux(const Coff *image, int index, int kind, const uint8_t *a) {
  std::printf("Index[%d]= aux ", index);
  switch (kind) {
    case COFF_AUX_FILE:
      std::printf("file: x_offset=%u (%s) x_incline=%u x_flag=%u\n", coff_get32(a + COFF_X_OFFSET),
                  coff_string_at(image, coff_get32(a + COFF_X_OFFSET)).c_str(),
                  coff_get32(a + COFF_X_INCLINE), a[COFF_X_FILEFLAG]);
      break;
    case COFF_AUX_SECTION:
      std::printf("section: x_scnlen=%u x_nreloc=%u x_nlinno=%u\n", coff_get32(a + COFF_X_SCNLEN),
                  coff_get16(a + COFF_X_NRELOC), coff_get16(a + COFF_X_NLINNO));
      break;
    case COFF_AUX_TAG:
      std::printf("tag: x_size=%u x_endndx=%u\n", coff_get16(a + COFF_X_SIZE),
                  coff_get32(a + COFF_X_ENDNDX));
      break;
    case COFF_AUX_END_OF_STRUCT:
      std::printf("eos: x_tagndx=%u x_size=%u\n", coff_get32(a + COFF_X_TAGNDX),
                  coff_get16(a + COFF_X_SIZE));
      break;
    case COFF_AUX_FUNCTION:
      std::printf("function: x_tagndx=%u x_size=%u x_lnnoptr=0x%x x_endndx=%u x_actscnum=%d\n",
                  coff_get32(a + COFF_X_TAGNDX), coff_get32(a + COFF_X_FSIZE),
                  coff_get32(a + COFF_X_LNNOPTR), coff_get32(a + COFF_X_ENDNDX),
                  static_cast<int16_t>(coff_get16(a + COFF_X_ACTSCNUM)));
      break;
    case COFF_AUX_ARRAY:
      std::printf("array: x_tagndx=%u x_lnno=%u x_size=%u x_dimen=%u,%u,%u,%u\n",
                  coff_get32(a + COFF_X_TAGNDX), coff_get16(a + COFF_X_LNNO),
                  coff_get16(a + COFF_X_SIZE), coff_get16(a + COFF_X_DIMEN),
                  coff_get16(a + COFF_X_DIMEN + 2), coff_get16(a + COFF_X_DIMEN + 4),
                  coff_get16(a + COFF_X_DIMEN + 6));
      break;
    case COFF_AUX_END:
      std::printf("end: x_srcndx=%u x_lnno=%u\n", coff_get32(a + COFF_X_SRCNDX),
                  coff_get16(a + COFF_X_LNNO));
      break;
    case COFF_AUX_BEGIN:
      std::printf("begin: x_srcndx=%u x_lnno=%u x_endndx=%u\n", coff_get32(a + COFF_X_SRCNDX),
                  coff_get16(a + COFF_X_LNNO), coff_get32(a + COFF_X_ENDNDX));
      break;
    case COFF_AUX_VARIABLE:
      std::printf("variable: x_tagndx=%u x_size=%u\n", coff_get32(a + COFF_X_TAGNDX),
                  coff_get16(a + COFF_X_SIZE));
      break;
    case COFF_AUX_BITFIELD:
      std::printf("bit-field: x_size=%u\n", coff_get16(a + COFF_X_SIZE));
      break;
    default:
      std::printf("unknown: ");
      s_print_hex(a, COFF_SYMENT_SIZE);
      break;
  }
}

}  // namespace

void coff_print(const Coff *image) {
  const coff_filehdr_t &fh = image->filehdr;
  const coff_opthdr_t &oh = image->opthdr;
  std::printf("CoffFile: %s\n", image->path.c_str());
  std::printf("f_magic=%hu\n", fh.f_magic);
  std::printf("f_nscns=%hu\n", fh.f_nscns);
  std::printf("f_timdat=%u\n", fh.f_timdat);
  std::printf("f_symptr=0x%x\n", fh.f_symptr);
  std::printf("f_nsyms=%u\n", fh.f_nsyms);
  std::printf("f_opthdr=%hu\n", fh.f_opthdr);
  std::printf("f_flags=0x%04x\n", fh.f_flags);
  std::printf("magic=%hu\n", oh.magic);
  std::printf("vstamp=%hu\n", oh.vstamp);
  std::printf("proc_type=0x%x\n", oh.proc_type);
  std::printf("rom_width_bits=%u\n", oh.rom_width_bits);
  std::printf("ram_width_bits=%u\n", oh.ram_width_bits);

  for (size_t i = 0; i < image->sections.size(); ++i) {
    const coff_section_t &s = image->sections[i];
    const coff_scnhdr_t &h = s.header;
    // Printed from 1, so the numbers agree with n_scnum in the symbol table.
    std::printf("Section[%zu]: %s\n", i + 1, coff_section_name(image, &h).c_str());
    std::printf("s_paddr=0x%x\n", h.s_paddr);
    std::printf("s_vaddr=0x%x\n", h.s_vaddr);
    std::printf("s_size=%u\n", h.s_size);
    std::printf("s_scnptr=0x%x\n", h.s_scnptr);
    std::printf("s_relptr=0x%x\n", h.s_relptr);
    std::printf("s_lnnoptr=0x%x\n", h.s_lnnoptr);
    std::printf("s_nreloc=%hu\n", h.s_nreloc);
    std::printf("s_nlnno=%hu\n", h.s_nlnno);
    std::printf("s_flags=0x%x\n", h.s_flags);
    if (h.s_scnptr != 0 && !s.data.empty())
      s_print_hex(s.data.data(), std::min<size_t>(h.s_size, s.data.size()));
    // Stops at the last whole entry held, even if the header declares more; line numbers are
    // bounded the same way.
    for (size_t k = 0; k < h.s_nreloc && (k + 1) * COFF_RELOC_SIZE <= s.relocs.size(); ++k) {
      const uint8_t *r = &s.relocs[k * COFF_RELOC_SIZE];
      std::printf("Reloc[%zu]: r_vaddr=0x%x r_symndx=%u r_offset=%hd r_type=%hu\n", k,
                  coff_get32(r + COFF_R_VADDR), coff_get32(r + COFF_R_SYMNDX),
                  static_cast<int16_t>(coff_get16(r + COFF_R_OFFSET)), coff_get16(r + COFF_R_TYPE));
    }
    for (size_t k = 0; k < h.s_nlnno && (k + 1) * COFF_LINENO_SIZE <= s.lines.size(); ++k) {
      const uint8_t *l = &s.lines[k * COFF_LINENO_SIZE];
      std::printf("Line[%zu]: l_srcndx=%u l_lnno=%hu l_paddr=0x%x l_flags=%hu l_fcnndx=%u\n", k,
                  coff_get32(l + COFF_L_SRCNDX), coff_get16(l + COFF_L_LNNO),
                  coff_get32(l + COFF_L_PADDR), coff_get16(l + COFF_L_FLAGS),
                  coff_get32(l + COFF_L_FCNNDX));
    }
  }

  std::printf("Symbol Table:\n");
  const size_t nsyms = std::min<size_t>(fh.f_nsyms, image->symbols.size() / COFF_SYMENT_SIZE);
  for (size_t i = 0; i < nsyms;) {
    const uint8_t *e = &image->symbols[i * COFF_SYMENT_SIZE];
    std::printf("Index[%zu]= '%s' n_value=0x%x n_scnum=%hd n_type=0x%x n_sclass=%u n_numaux=%u\n",
                i, coff_symbol_name(image, e).c_str(), coff_get32(e + COFF_N_VALUE),
                static_cast<int16_t>(coff_get16(e + COFF_N_SCNUM)), coff_get16(e + COFF_N_TYPE),
                e[COFF_N_SCLASS], e[COFF_N_NUMAUX]);
    const int kind = coff_has_aux(e);
    const size_t naux = e[COFF_N_NUMAUX];
    // Also bounded by the table's end, as a last symbol may declare more auxiliary entries than
    // follow it.
    for (size_t k = 1; k <= naux && i + k < nsyms; ++k)
      s_print_aux(image, static_cast<int>(i + k), kind, e + k * COFF_SYMENT_SIZE);
    i += 1 + naux;
  }

  std::printf("String Table:\n");
  const std::vector<uint8_t> &st = image->strings;
  const uint32_t length = st.size() >= 4 ? std::min<uint32_t>(coff_get32(st.data()), st.size()) : 0;
  for (uint32_t offset = 4; offset < length;) {
    std::string text = coff_string_at(image, offset);
    std::printf("Offset[%u]= %s\n", offset, text.c_str());
    // The extra one steps over the terminator, so empty strings advance too: "main" at offset 4 is
    // followed by offset 9.
    offset += static_cast<uint32_t>(text.size()) + 1;
  }
}
