# The instruction selector: the hand-written engine, shared by both programs, and the matchers
# generated from the tree grammars by tools/brg.cpp.

set(VRC_SELECTOR_SOURCES
  selector/reducer.cpp
  selector/fatal.cpp
  selector/preorder.cpp
  selector/stmt_actions.cpp
  selector/main_actions.cpp
  selector/branch_actions.cpp
  selector/address_actions.cpp
  selector/call_actions.cpp
  selector/assign_actions.cpp
  selector/marg_actions.cpp
  selector/convert_actions.cpp
  selector/incdec8_actions.cpp
  selector/multiply8_actions.cpp
  selector/arithmetic8_actions.cpp
  selector/arithmetic16_actions.cpp
  selector/subtract16_actions.cpp
  selector/subtract16_const_actions.cpp
  selector/arithmetic16_slot_actions.cpp
  selector/arithmetic32_actions.cpp
  selector/incdec32_actions.cpp
  selector/multiply16_actions.cpp
  selector/incdec16_actions.cpp
  selector/compare8_actions.cpp
  selector/compare16_signed_actions.cpp
  selector/compare16_actions.cpp
  selector/compound_wide_actions.cpp
  selector/compound_bits_actions.cpp
  selector/shift32_actions.cpp
  selector/float_actions.cpp
  selector/mlib_actions.cpp
  selector/bitfield_actions.cpp
  selector/compound_muldiv_actions.cpp
  selector/compare32_actions.cpp
  selector/compound_actions.cpp
  selector/compare32_inline_actions.cpp
  selector/shift16l_actions.cpp
  selector/shift16r_actions.cpp
  selector/member_actions.cpp
  selector/switch_actions.cpp
  selector/shift8_actions.cpp
)

# vrc_grammar(<var> <dir> RULES <n> BINDINGS <header> [PARTIAL] FILES <grammar files in rule order>)
# generates the matcher of one grammar into ${VRC_GEN_DIR}/<dir> and sets <var> to its sources.
# Each program's matcher lies in <program>/selector, so that "selector/grammar.h" names the
# grammar of the program a module is built for.
function(vrc_grammar var dir)
  cmake_parse_arguments(G "PARTIAL" "RULES;BINDINGS" "FILES" ${ARGN})
  set(gen ${VRC_GEN_DIR}/${dir})
  file(MAKE_DIRECTORY ${gen})
  set(split 6)
  set(outputs ${gen}/grammar.h ${gen}/tables.cpp ${gen}/closure.cpp ${gen}/actions.cpp)
  math(EXPR last "${split} - 1")
  foreach(k RANGE ${last})
    list(APPEND outputs ${gen}/label${k}.cpp)
  endforeach()
  set(partial)
  if(G_PARTIAL)
    set(partial --partial)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND vrc_brg --ops ${CMAKE_SOURCE_DIR}/translate/pcodell.h --out ${gen} --rules ${G_RULES}
            ${partial} --split ${split} --include selector/brgcost.h --bindings ${G_BINDINGS} ${G_FILES}
    DEPENDS vrc_brg ${CMAKE_SOURCE_DIR}/translate/pcodell.h ${G_FILES}
    COMMENT "Generating the matcher of ${dir}"
    VERBATIM)
  set(${var} ${outputs} PARENT_SCOPE)
endfunction()

set(VRC_EXT_GRAMMAR)
foreach(f main assign convert arithmetic8 arithmetic16 arithmetic24 arithmetic32 branch
          conditional8 conditional16 conditional24 conditional32 pointers arith-assign8
          arith-assign16 arith-assign32 shift8 shift16 shift24 shift32 members call bitfields
          switch bitmasks mlib8 mlib16 mlib24 mlib32 float)
  list(APPEND VRC_EXT_GRAMMAR ${CMAKE_SOURCE_DIR}/selector/genvzk-${f}.brg)
endforeach()
vrc_grammar(VRC_EXT_MATCHER extended/selector RULES 4368 BINDINGS selector/bindings.h
            FILES ${VRC_EXT_GRAMMAR})

set(VRC_NONEXT_GRAMMAR)
foreach(f main assign convert arithmetic8 arithmetic16 arithmetic24 arithmetic32 condvalues float
          branch conditional8 conditional16 conditional24 conditional32 pointers arith-assign8
          arith-assign16 arith-assign24 arith-assign32 shift8 shift16 shift24 shift32 float-assign
          members call bitfields switch bitmasks)
  list(APPEND VRC_NONEXT_GRAMMAR ${CMAKE_SOURCE_DIR}/nonextended/genvzk-${f}.brg)
endforeach()
vrc_grammar(VRC_NONEXT_MATCHER nonextended/selector RULES 3977 BINDINGS nonextended/bindings.h
            FILES ${VRC_NONEXT_GRAMMAR})
# The action families that only the non-extended grammar binds.
list(APPEND VRC_NONEXT_MATCHER
  ${CMAKE_SOURCE_DIR}/nonextended/store_actions.cpp
  ${CMAKE_SOURCE_DIR}/nonextended/mathreg_actions.cpp
  ${CMAKE_SOURCE_DIR}/nonextended/arith16_library_actions.cpp
)
