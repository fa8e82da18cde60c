// The actions of the extended grammar's rules, by rule number. The generated actions.cpp turns
// these lists into the tables the reducer dispatches through; a rule without a pre-order or
// in-order entry has no such action, and a rule without a post-order entry fails the internal
// consistency check when it is reduced, until its action is written.
#pragma once
#include "selector/brg.h"
#include "selector/preorder.h"
#include "selector/stmt_actions.h"

// Pairs a rule number with the action that runs before any kid of the rule is reduced. That is the
// last moment at which kid 0's record can still tell kid 0's code where to leave its value; a
// post-order action would come too late, as the code would already exist. Rows are grouped by
// action and not sorted by number: rule 120 follows 3278. A rule may also have a row in the
// in-order table: 1459 has its destination handed to kid 0 here and to kid 2 there, so a change to
// one row usually needs the other checked. Inline keeps one table across all including sources.
inline constexpr brg_binding_t brg_pre_bindings[] = {
    // The operand is computed into the consumer's destination and combined there.
    {116, pre_dest_to_kid0}, {117, pre_dest_to_kid0}, {118, pre_dest_to_kid0}, {119, pre_dest_to_kid0},
    {430, pre_dest_to_kid0}, {431, pre_dest_to_kid0}, {433, pre_dest_to_kid0}, {434, pre_dest_to_kid0},
    {436, pre_dest_to_kid0}, {437, pre_dest_to_kid0}, {438, pre_dest_to_kid0}, {439, pre_dest_to_kid0},
    {440, pre_dest_to_kid0}, {441, pre_dest_to_kid0}, {442, pre_dest_to_kid0}, {443, pre_dest_to_kid0},
    {447, pre_dest_to_kid0}, {448, pre_dest_to_kid0}, {451, pre_dest_to_kid0}, {452, pre_dest_to_kid0},
    {455, pre_dest_to_kid0}, {456, pre_dest_to_kid0}, {457, pre_dest_to_kid0}, {458, pre_dest_to_kid0},
    {459, pre_dest_to_kid0}, {460, pre_dest_to_kid0}, {461, pre_dest_to_kid0}, {462, pre_dest_to_kid0},
    {905, pre_dest_to_kid0}, {906, pre_dest_to_kid0}, {907, pre_dest_to_kid0}, {908, pre_dest_to_kid0},
    {909, pre_dest_to_kid0}, {910, pre_dest_to_kid0},
    {1048, pre_dest_to_kid0}, {1049, pre_dest_to_kid0}, {1050, pre_dest_to_kid0}, {1051, pre_dest_to_kid0},
    {1173, pre_dest_to_kid0}, {1174, pre_dest_to_kid0}, {1175, pre_dest_to_kid0}, {1176, pre_dest_to_kid0},
    {1177, pre_dest_to_kid0}, {1178, pre_dest_to_kid0}, {1179, pre_dest_to_kid0}, {1180, pre_dest_to_kid0},
    {1186, pre_dest_to_kid0}, {1187, pre_dest_to_kid0},
    {1285, pre_dest_to_kid0}, {1286, pre_dest_to_kid0}, {1313, pre_dest_to_kid0}, {1314, pre_dest_to_kid0},
    {1380, pre_dest_to_kid0}, {1381, pre_dest_to_kid0}, {1417, pre_dest_to_kid0}, {1418, pre_dest_to_kid0},
    {1420, pre_dest_to_kid0},
    {1459, pre_dest_to_kid0}, {1464, pre_dest_to_kid0}, {1653, pre_dest_to_kid0}, {1973, pre_dest_to_kid0},
    {1978, pre_dest_to_kid0}, {2159, pre_dest_to_kid0}, {2164, pre_dest_to_kid0},
    {2980, pre_dest_to_kid0}, {2981, pre_dest_to_kid0}, {3520, pre_dest_to_kid0}, {3521, pre_dest_to_kid0},
    {3594, pre_dest_to_kid0}, {3595, pre_dest_to_kid0}, {3657, pre_dest_to_kid0}, {3658, pre_dest_to_kid0},
    {2988, pre_dest_to_kid0}, {2989, pre_dest_to_kid0}, {2990, pre_dest_to_kid0}, {2991, pre_dest_to_kid0},
    {2992, pre_dest_to_kid0}, {2993, pre_dest_to_kid0}, {2994, pre_dest_to_kid0}, {2995, pre_dest_to_kid0},
    {2996, pre_dest_to_kid0}, {2997, pre_dest_to_kid0}, {2998, pre_dest_to_kid0}, {2999, pre_dest_to_kid0},
    {3000, pre_dest_to_kid0}, {3001, pre_dest_to_kid0}, {3004, pre_dest_to_kid0}, {3005, pre_dest_to_kid0},
    {3008, pre_dest_to_kid0}, {3009, pre_dest_to_kid0}, {3012, pre_dest_to_kid0}, {3013, pre_dest_to_kid0},
    {3018, pre_dest_to_kid0}, {3019, pre_dest_to_kid0}, {3024, pre_dest_to_kid0}, {3025, pre_dest_to_kid0},
    {3030, pre_dest_to_kid0}, {3031, pre_dest_to_kid0}, {3036, pre_dest_to_kid0}, {3037, pre_dest_to_kid0},
    {3042, pre_dest_to_kid0}, {3043, pre_dest_to_kid0},
    {3232, pre_dest_to_kid0}, {3233, pre_dest_to_kid0}, {3234, pre_dest_to_kid0}, {3235, pre_dest_to_kid0},
    {3236, pre_dest_to_kid0}, {3237, pre_dest_to_kid0}, {3238, pre_dest_to_kid0}, {3239, pre_dest_to_kid0},
    {3240, pre_dest_to_kid0}, {3241, pre_dest_to_kid0}, {3242, pre_dest_to_kid0}, {3245, pre_dest_to_kid0},
    {3246, pre_dest_to_kid0}, {3249, pre_dest_to_kid0}, {3250, pre_dest_to_kid0}, {3253, pre_dest_to_kid0},
    {3254, pre_dest_to_kid0}, {3259, pre_dest_to_kid0}, {3260, pre_dest_to_kid0}, {3265, pre_dest_to_kid0},
    {3266, pre_dest_to_kid0}, {3271, pre_dest_to_kid0}, {3272, pre_dest_to_kid0}, {3277, pre_dest_to_kid0},
    {3278, pre_dest_to_kid0},
    {120, pre_dest_size_to_kid0}, {1469, pre_dest_size_to_kid0}, {1474, pre_dest_size_to_kid0},
    // The rv16stk_i class addresses its destination by frame offset alone.
    {1010, pre_slot_to_kid0}, {1012, pre_slot_to_kid0}, {1013, pre_slot_to_kid0},
    {3066, pre_slot_to_kid0}, {3067, pre_slot_to_kid0}, {3068, pre_slot_to_kid0}, {3069, pre_slot_to_kid0},
    {3070, pre_slot_to_kid0}, {3071, pre_slot_to_kid0}, {3072, pre_slot_to_kid0}, {3073, pre_slot_to_kid0},
    {3074, pre_slot_to_kid0}, {3075, pre_slot_to_kid0}, {3076, pre_slot_to_kid0}, {3077, pre_slot_to_kid0},
    {3078, pre_slot_to_kid0}, {3079, pre_slot_to_kid0}, {3080, pre_slot_to_kid0}, {3081, pre_slot_to_kid0},
    {3297, pre_slot_to_kid0}, {3298, pre_slot_to_kid0}, {3299, pre_slot_to_kid0}, {3300, pre_slot_to_kid0},
    {3301, pre_slot_to_kid0}, {3302, pre_slot_to_kid0}, {3303, pre_slot_to_kid0}, {3304, pre_slot_to_kid0},
    {3305, pre_slot_to_kid0}, {3306, pre_slot_to_kid0}, {3307, pre_slot_to_kid0}, {3308, pre_slot_to_kid0},
    {3309, pre_slot_to_kid0}, {3310, pre_slot_to_kid0}, {3311, pre_slot_to_kid0}, {3312, pre_slot_to_kid0},
    {3524, pre_slot_to_kid0},
    // Fresh temporaries.
    {132, pre_temp_to_kid0<1>}, {133, pre_temp_to_kid0<2>}, {134, pre_temp_to_kid0<3>},
    {135, pre_temp_to_kid0<4>}, {3906, pre_ret_temp_to_kid0},
    // The pointer is computed straight into the register that reaches the object.
    {2411, pre_fsr0_to_kid0}, {2413, pre_fsr0_to_kid0}, {2416, pre_fsr0_to_kid0}, {2418, pre_fsr0_to_kid0},
    {2421, pre_fsr0_to_kid0}, {2423, pre_fsr0_to_kid0}, {2426, pre_fsr0_to_kid0}, {2428, pre_fsr0_to_kid0},
    {2431, pre_fsr0_to_kid0}, {2433, pre_fsr0_to_kid0},
    {2436, pre_tblptr_to_kid0}, {2438, pre_tblptr_to_kid0}, {2440, pre_tblptr_to_kid0},
    {2442, pre_tblptr_to_kid0}, {2444, pre_tblptr_to_kid0}, {2446, pre_tblptr_to_kid0},
    {2448, pre_tblptr_to_kid0}, {2450, pre_tblptr_to_kid0}, {2452, pre_tblptr_to_kid0},
    {2454, pre_tblptr_to_kid0},
    // Jumping code.
    {1492, pre_logic_not},
    {1493, pre_logic_value}, {1498, pre_logic_value}, {1503, pre_logic_value}, {1508, pre_logic_value},
    {1513, pre_logic_value}, {1518, pre_logic_value}, {1523, pre_logic_value},
    {1528, pre_logic_if}, {1529, pre_logic_pass}, {1534, pre_logic_and}, {1535, pre_logic_or},
    // Calls.
    {3805, pre_call}, {3806, pre_call}, {3807, pre_call}, {3808, pre_call}, {3809, pre_call},
    {3857, pre_call}, {3858, pre_call}, {3859, pre_call}, {3860, pre_call}, {3861, pre_call},
    {3863, pre_call}, {3864, pre_call}, {3865, pre_call}, {3866, pre_call}, {3867, pre_call},
    {3869, pre_call}, {3870, pre_call}, {3871, pre_call}, {3872, pre_call}, {3873, pre_call},
    {3874, pre_call}, {3875, pre_call}, {3876, pre_call}, {3877, pre_call}, {3878, pre_call},
    {3879, pre_call}, {3880, pre_call}, {3881, pre_call}, {3882, pre_call}, {3883, pre_call},
    {3884, pre_call}, {3885, pre_call}, {3886, pre_call}, {3887, pre_call}, {3888, pre_call},
    {3889, pre_call}, {3890, pre_call}, {3891, pre_call}, {3892, pre_call}, {3893, pre_call},
};

// These actions run between kids, when kid 0's record already holds results and a later kid's
// record can still be written. A store such as rule 185 depends on that: the object's address is
// known only once kid 0 is reduced, and kid 1 needs it before its own code is made. Kid 2's record
// is s_attrib_stack_tos[2] and the own record s_attrib_stack_tos[-1], so rows that write kid 2
// reach three records up, the full sATTRIBSTACKSPARE; an action writing kid 3 would need that
// constant raised. Rules 1534 and 1535 rely on both steps, pre-order and in-order, around the left
// operand.
inline constexpr brg_binding_t brg_in_bindings[] = {
    // Stores: the value is computed straight into the object that kid 0 addresses.
    {185, in_store_to_kid1}, {197, in_store_to_kid1}, {238, in_store_to_kid1}, {252, in_store_to_kid1},
    {304, in_store_to_kid1}, {309, in_store_to_kid1}, {330, in_store_to_kid1}, {339, in_store_to_kid1},
    {276, in_store_slot_to_kid1}, {361, in_store_aggregate_to_kid1}, {365, in_store_aggregate_to_kid1},
    // Aggregates built in a temporary first.
    {368, in_ind_temp_to_kid1}, {374, in_kid0_size_temp_to_kid1}, {378, in_kid0_size_temp_to_kid1},
    {3855, in_arg_temp_to_kid1},
    // The result's destination to the second operand.
    {911, in_dest_to_kid1}, {912, in_dest_to_kid1}, {1052, in_dest_to_kid1}, {1053, in_dest_to_kid1},
    {1287, in_dest_to_kid1}, {1288, in_dest_to_kid1}, {1382, in_dest_to_kid1}, {1383, in_dest_to_kid1},
    {1011, in_slot_to_kid1},
    // Conditional values: both arms are computed into the consumer's destination.
    {1455, in_dest_to_kid1}, {1456, in_dest_to_kid1}, {1457, in_dest_to_kid1}, {1458, in_dest_to_kid1},
    {1460, in_dest_to_kid1}, {1461, in_dest_to_kid1}, {1462, in_dest_to_kid1}, {1463, in_dest_to_kid1},
    {1969, in_dest_to_kid1}, {1970, in_dest_to_kid1}, {1971, in_dest_to_kid1}, {1972, in_dest_to_kid1},
    {1974, in_dest_to_kid1}, {1975, in_dest_to_kid1}, {1976, in_dest_to_kid1}, {1977, in_dest_to_kid1},
    {2155, in_dest_to_kid1}, {2156, in_dest_to_kid1}, {2157, in_dest_to_kid1}, {2158, in_dest_to_kid1},
    {2160, in_dest_to_kid1}, {2161, in_dest_to_kid1}, {2162, in_dest_to_kid1}, {2163, in_dest_to_kid1},
    {1652, in_dest_to_kid1},
    {1465, in_dest_size_to_kid1}, {1466, in_dest_size_to_kid1}, {1467, in_dest_size_to_kid1},
    {1468, in_dest_size_to_kid1}, {1470, in_dest_size_to_kid1}, {1471, in_dest_size_to_kid1},
    {1472, in_dest_size_to_kid1}, {1473, in_dest_size_to_kid1},
    {1459, in_dest_to_kid2}, {1464, in_dest_to_kid2}, {1653, in_dest_to_kid2}, {1973, in_dest_to_kid2},
    {1978, in_dest_to_kid2}, {2159, in_dest_to_kid2}, {2164, in_dest_to_kid2},
    {1469, in_dest_size_to_kid2}, {1474, in_dest_size_to_kid2},
    // && and ||.
    {1534, in_logic_and}, {1535, in_logic_or},
};

// A post-order action runs when all kids are reduced, so it reads their records for values and
// code lists and builds the node's own list from them. The order in which it joins those lists is
// the order in which the code executes. An action receives just the node, so a family with
// parameters enters a row through its post_ template, which fixes the arguments: post_assign<1,
// ACC_W, ACC_RAM8, AT_NONE> calls act_assign with n 1 and width 1. The template arguments must
// agree with the rule's operand classes, because the action does not learn from the row which rule
// it serves.
inline constexpr brg_binding_t brg_post_bindings[] = {
    {1, post_function_begin}, {2, post_function_end}, {3, post_inline_assembly}, {4, post_pragma},
    {5, post_empty}, {6, post_initialize_frame_block}, {12, post_copy_kid0}, {13, post_label},
};
