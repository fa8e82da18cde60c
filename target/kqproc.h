// Processor database: one row per known device, keyed by processor number 1..279.
#pragma once
#include <cstdint>

constexpr int NUMBER_OF_PROCESSORS = 279;

// Instruction-set (core family) codes.
enum { INSTSET_PEVRIN = 1, INSTSET_QUORIN = 2, INSTSET_OSTREL = 3, INSTSET_RASTEL = 4 };

struct processor_description_t {
  int number;
  const char *name;
  uint16_t device_id;
  int inst_set;
  int rom_width;
  int ram_width;
  int pages;
  int program_locations;
  int locations_per_page;
  int banks;
  int data_locations;
  int locations_per_bank;
  int max_rom_addr;
  int max_ram_addr;
  int extended_mode;
  int gpr_threshold;  // offsets 0..T of each bank hold no general-purpose registers (-1: none)
};

int getInstSet(int n);
const char *getDvsProcName(int n);
unsigned getDvsProcType(int n);
int getRomWidth(int n);
int getRamWidth(int n);
int getNumberOfPages(int n);
int getProgramLocations(int n);
int getLocationsPerPage(int n);
int getNumberOfBanks(int n);
int getDataLocations(int n);
int getLocationsPerBank(int n);
int getMaxROMAddr(int n);
int getMaxRAMAddr(int n);
int supports_extended_mode(int n);

uint16_t getDataBankNumber(int n, unsigned address);
unsigned getDataBankOffset(int n, unsigned address);
unsigned isGpr(int n, unsigned address);

int convertDvsProcName(const char *name, int *number);
int convertDvsProcType(unsigned id);
int isDvsProcTypeSupported(unsigned id);
