// The message table. Rows keep their historical order (1159 sits next to the
// other case/default label checks), so lookups scan rather than bisect.
#include "support/errdefs.h"

// The level comes from the number alone, through message_level: 2001 is a warning wherever its row
// stands. The text is used as a printf format, so its conversions must match, in order and type,
// what the posting calls pass. Row 1024 given "M", 3 and 2 reads "macro 'M' expects 3 arguments,
// but only 2 found", and row 1515 takes a long for its %ld. Explanations are printed as plain data
// and may be empty. More rows than MESSAGE_TABLE_SZ do not compile, while fewer leave zeroed rows
// at the end, with number 0 and null texts.
const message_t message_table[MESSAGE_TABLE_SZ] = {
    // Fatal: internal errors and mode refusals.
    {100, "-internal- %s",
     "An internal compiler error has occurred. Contact Tarvel Technical Support."},
    {101, "-internal- Out of memory", ""},
    {102, "--no-extended cannot be specified to the extended mode compiler",
     "The --no-extended command-line option cannot be directly specified to the extended mode "
     "compiler. Please utilize the compiler shell (vrcvzk) if you wish to specify the "
     "--no-extended command-line option."},
    {103, "--extended cannot be specified to the non-extended mode compiler",
     "The --extended command-line option cannot be directly specified to the non-extended mode "
     "compiler. Please utilize the compiler shell (vrcvzk) if you wish to specify the "
     "--extended command-line option."},
    {104, "a non-extended mode device cannot be specified to the extended mode compiler",
     "A non-extended mode device cannot be directly specified to the extended mode compiler. "
     "Please utilize the compiler shell (vrcvzk)."},
    {151,
     "-internal- populateExternalReferences() - symbol '%s' is not an external reference.", ""},
    {153, "-internal- objFunctionBegin() - function '%s' is multiply defined.", ""},
    {154,
     "-internal- addAuxArrOrVar() - symbol '%s' has an suetag which is not in the Coff "
     "symbol table.",
     ""},

    // Errors: directives, pragmas and the preprocessor.
    {1000, "%s", ""},
    {1002, "syntax error, '%s' expected",
     "The named token was required at this point of the line. Check the directive or pragma "
     "for a missing or misspelled token."},
    {1013, "error in pragma directive",
     "The pragma is malformed: a section pragma needs a section name after its attributes, and "
     "the line must end after the name and optional address. Correct the pragma syntax."},
    {1014, "redundant attribute specifier declaring section '%s'",
     "An attribute such as 'overlay' or 'access' was given more than once in the same section "
     "pragma. Remove the repeated attribute."},
    {1016, "integer constant expected for #line directive",
     "A #line directive must give the line number as an integer constant. Correct the "
     "directive."},
    {1017, "symbol name expected in 'interrupt' pragma",
     "Each entry of the save= list of an interrupt pragma must be a variable name or a "
     "section(\"name\") item. Correct the save list."},
    {1018, "function name expected in 'interrupt' pragma",
     "An interrupt pragma must name the interrupt service function directly after the pragma "
     "keyword. Add the function name."},
    {1019, "'%s' is a compiler managed resource - it should not appear in a save= list",
     "The compiler already saves and restores this register in interrupt context, so it must "
     "not be listed in save=. Remove it from the save list."},
    {1020, "unexpected input following '%s'",
     "Extra text follows a complete directive or pragma. Remove the extra text or start it on a "
     "new line."},
    {1021, "unterminated comment",
     "A comment was opened with /* but the end of the file was reached before the closing */. "
     "Close the comment."},
    {1022, "end of file in argument '%s' for macro '%s'",
     "The end of the file was reached while collecting an argument of a macro invocation. Check "
     "for a missing closing parenthesis in the invocation."},
    {1023, "end of file in valist argument for macro '%s'",
     "The end of the file was reached while collecting the variable arguments of a macro "
     "invocation. Check for a missing closing parenthesis in the invocation."},
    {1024, "macro '%s' expects %d arguments, but only %d found",
     "The macro was invoked with fewer arguments than its definition declares. Supply all the "
     "arguments or correct the macro definition."},
    {1025, "missing '%c' in header name",
     "The header name of an #include directive is missing its closing quote or angle bracket. "
     "Complete the header name."},
    {1026, "malformed #include directive",
     "An #include directive must name a file in double quotes or angle brackets, or a macro "
     "that expands to such a name. Correct the directive."},
    {1027, "unable to locate '%s'",
     "The named file was not found in the current directory or on any include path. Check the "
     "file name and the include paths given with -I or VRC_INCLUDE."},
    {1028, "%s without matching #if",
     "An #else, #elif or #endif directive was found without an open #if, #ifdef or #ifndef. "
     "Remove the directive or add the missing conditional."},
    {1029, "malformed expression in '%s'",
     "The expression of a conditional directive could not be evaluated. Check the expression "
     "for missing operands, parentheses or undefined function-like macros."},
    {1030, "identifier expected in %s",
     "The directive requires a macro name. Supply a valid identifier."},
    {1031, "'%c' expected in 'defined'",
     "The 'defined' operator was written with an opening parenthesis but without the closing "
     "one. Write defined(NAME) or defined NAME."},
    {1032, "')' expected in expansion of macro '%s'",
     "The argument list of a function-like macro invocation is not closed. Add the missing "
     "closing parenthesis."},
    {1033, "preprocessor can only input one file at a time",
     "More than one source file was given to the preprocessor. Compile each source file with "
     "its own invocation."},
    {1034, "previous definition of macro '%s' does not agree",
     "The macro is being redefined with a different replacement list or parameters. Use #undef "
     "before redefining it, or make the definitions identical."},
    {1035, "expecting macro name, received '%s' instead",
     "A #define or #undef directive must be followed by an identifier. Correct the macro "
     "name."},
    {1036, "syntax error in macro argument list, expecting ')'",
     "The parameter list of a function-like macro definition is not closed. Add the missing "
     "closing parenthesis."},
    {1037, "duplicate parameter name '%s' in macro '%s'",
     "Each parameter of a function-like macro must have a distinct name. Rename the duplicate "
     "parameter."},
    {1038, "syntax error in macro argument list",
     "The parameter list of a function-like macro definition must be identifiers separated by "
     "commas, optionally ending with an ellipsis. Correct the parameter list."},
    {1039, "illegal character in macro name '%c'",
     "Macro names may contain only letters, digits and underscores, and may not begin with a "
     "digit. Rename the macro."},
    {1040, "# or ## operator found in simple macro %s",
     "The stringizing and token-pasting operators may only be used in function-like macros. "
     "Give the macro a parameter list or remove the operator."},
    {1041, "# operator requires a parameter name as operand",
     "The stringizing operator must be followed by one of the macro's parameter names. Correct "
     "the macro definition."},
    {1042, "filename for %s directive exceeds maximum filename length",
     "The file name given in the directive is longer than the preprocessor accepts. Shorten the "
     "path or use an include path."},

    // Errors: sections and the object file.
    {1050, "section address permitted only at definition",
     "An absolute address may only be given the first time a section is declared. Remove the "
     "address from the later section pragma."},
    {1052, "section overlay attribute does not match definition",
     "A section was re-declared with a different 'overlay' attribute than at its first "
     "declaration. Use the same attributes each time the section is named."},
    {1053, "section share attribute does not match definition",
     "A section was re-declared with a different share attribute than at its first "
     "declaration. Use the same attributes each time the section is named."},
    {1054, "section type does not match definition",
     "A section name was used again with a different section type (code, romdata, udata or "
     "idata). Give sections of different types different names."},
    {1055, "section access attribute does not match definition",
     "A section was re-declared with a different 'access' attribute than at its first "
     "declaration. Use the same attributes each time the section is named."},
    {1070, "too many line numbers in section '%s'",
     "The COFF file format only allows 0xffff lines in a single section.  Reduce the number of "
     "lines in your source file."},
    {1071, "too many relocations in section '%s'",
     "The COFF file format only allows 0xffff relocations in a single section.  Reduce the "
     "number of variable references in your source file."},
    {1099, "%s", "source code '#error' directive message"},

    // Errors: expressions, statements and declarations.
    {1100, "syntax error", "Invalid function type definition."},
    {1101, "lvalue required",
     "The operand must designate a modifiable object, such as a variable, an array element or "
     "a dereferenced pointer. Assign to or take the address of an object instead of a value."},
    {1102, "cannot assign to 'const' modified object",
     "An object declared 'const' cannot be modified after its definition. Remove the "
     "assignment or the 'const' qualifier."},
    {1103, "unknown escape sequence '%s'",
     "The backslash sequence in the character or string constant is not a recognized escape. "
     "Use a standard escape sequence or an octal or hexadecimal escape."},
    {1104, "division by zero in constant expression",
     "A constant expression divides by zero or takes a remainder by zero. Correct the "
     "divisor."},
    {1105, "symbol '%s' has not been defined",
     "The identifier is used but no declaration of it is visible. Declare the symbol, include "
     "the header that declares it, or check its spelling."},
    {1106, "'%s' is not a function",
     "The name given in an interrupt pragma is declared as something other than a function. "
     "Name the interrupt service function."},
    {1107, "interrupt functions must not take parameters",
     "An interrupt service function is entered by hardware and cannot receive arguments. "
     "Declare it as taking void."},
    {1108, "interrupt functions must not return a value",
     "An interrupt service function is entered by hardware and nothing can receive its result. "
     "Declare it as returning void."},
    {1109, "type mismatch in redeclaration of '%s'",
     "The symbol is declared again with a type that differs from its earlier declaration. Make "
     "all declarations of the symbol agree."},
    {1111, "undefined label '%s' in '%s'",
     "A goto statement refers to a label that is not defined in the same function. Define the "
     "label or correct the goto."},
    {1112, "integer type expected in switch control expression",
     "The controlling expression of a switch statement must have integer type. Cast or change "
     "the expression to an integer type."},
    {1113, "integer constant expected for case label value",
     "A case label must be an integer constant expression. Replace the value with an integer "
     "constant."},
    {1114, "case label outside switch statement detected",
     "A case label may only appear within the body of a switch statement. Move the label into a "
     "switch or remove it."},
    {1159, "default label outside switch statement detected",
     "A default label may only appear within the body of a switch statement. Move the label "
     "into a switch or remove it."},
    {1115, "multiple default labels in switch statement",
     "A switch statement may have at most one default label. Remove the extra default "
     "label."},
    {1116, "type mismatch in return statement",
     "The value of the return statement cannot be converted to the function's return type. "
     "Return a value of a compatible type or add an explicit cast."},
    {1117, "scalar type expected in 'if' statement",
     "The condition of an if statement must have arithmetic or pointer type. Test a member or "
     "element instead of a whole struct, union or array."},
    {1118, "scalar type expected in 'while' statement",
     "The condition of a while statement must have arithmetic or pointer type. Test a member or "
     "element instead of a whole struct, union or array."},
    {1119, "scalar type expected in 'do..while' statement",
     "The condition of a do..while statement must have arithmetic or pointer type. Test a "
     "member or element instead of a whole struct, union or array."},
    {1120, "scalar type expected in 'for' statement",
     "The condition of a for statement must have arithmetic or pointer type. Test a member or "
     "element instead of a whole struct, union or array."},
    {1121, "scalar type expected in '?:' expression",
     "The first operand of the conditional operator must have arithmetic or pointer type. "
     "Correct the condition."},
    {1122, "scalar operand expected for '!' operator",
     "The logical negation operator requires an arithmetic or pointer operand. Correct the "
     "operand."},
    {1123, "scalar operands expected for '||' operator",
     "Both operands of the logical OR operator must have arithmetic or pointer type. Correct "
     "the operands."},
    {1124, "scalar operands expected for '&&' operator",
     "Both operands of the logical AND operator must have arithmetic or pointer type. Correct "
     "the operands."},
    {1125, "'break' must appear in a loop or switch statement",
     "A break statement is only meaningful inside a while, do, for or switch statement. Remove "
     "it or restructure the code."},
    {1126, "'continue' must appear in a loop statement",
     "A continue statement is only meaningful inside a while, do or for statement. Remove it or "
     "restructure the code."},
    {1127, "operand type mismatch in '?:' operator",
     "The second and third operands of the conditional operator have types that cannot be "
     "combined. Make both operands arithmetic, compatible pointers or the same struct type."},
    {1128, "compatible scalar operands required for comparison",
     "A comparison requires two arithmetic operands or two pointers to compatible types. Cast "
     "one operand or correct the expression."},
    {1129, "[] operator requires a pointer and an integer as operands",
     "Subscripting requires one operand of array or pointer type and one of integer type. "
     "Correct the operands of the subscript."},
    {1130, "pointer operand required for '*' operator",
     "Only a pointer can be dereferenced with the unary '*' operator. Check the operand's type "
     "and declaration."},
    {1131, "type mismatch in assignment",
     "The right side of the assignment cannot be converted to the type of the left side. Assign "
     "a value of a compatible type or add an explicit cast."},
    {1132, "integer type expected for right hand operand of '-=' operator",
     "When the left operand of '-=' is a pointer, the right operand must be an integer. Correct "
     "the right operand."},
    {1133, "type mismatch in '-=' operator",
     "The operands of '-=' must both be arithmetic, or a pointer and an integer. Correct the "
     "operands."},
    {1134, "arithmetic operands required for multiplication operator",
     "Both operands of '*' must have integer or floating-point type. Correct the operands."},
    {1135, "integer operands required for modulus operator",
     "Both operands of the remainder operator must have integer type. Cast the operands to an "
     "integer type."},
    {1136, "integer operands required for shift operator",
     "Both operands of a shift operator must have integer type. Cast the operands to an integer "
     "type."},
    {1137, "integer types required for bitwise AND operator",
     "Both operands of '&' must have integer type. Cast the operands to an integer type."},
    {1138, "integer types required for bitwise OR operator",
     "Both operands of '|' must have integer type. Cast the operands to an integer type."},
    {1139, "integer types required for bitwise XOR operator",
     "Both operands of '^' must have integer type. Cast the operands to an integer type."},
    {1140, "integer type required for bitwise NOT operator",
     "The operand of '~' must have integer type. Cast the operand to an integer type."},
    {1141, "integer type expected for pointer addition",
     "Only an integer can be added to a pointer. Correct the other operand."},
    {1142, "type mismatch in '+' operator",
     "The operands of '+' must both be arithmetic, or a pointer and an integer. Correct the "
     "operands."},
    {1143, "pointer difference requires pointers to compatible types",
     "Two pointers can only be subtracted when they point to compatible types. Cast one of the "
     "pointers or correct the expression."},
    {1144, "integer type required for pointer subtraction",
     "Only an integer or a pointer to a compatible type can be subtracted from a pointer. "
     "Correct the right operand."},
    {1145, "arithmetic type expected for subtraction operator",
     "The operands of '-' must both be arithmetic, or involve pointers as allowed for pointer "
     "arithmetic. Correct the operands."},
    {1146, "type mismatch in argument %d",
     "The argument cannot be converted to the type of the corresponding parameter in the "
     "function's prototype. Pass a value of a compatible type or add an explicit cast."},
    {1147, "scalar type expected for increment operator",
     "The operand of '++' must have arithmetic or pointer type. Correct the operand."},
    {1148, "scalar type expected for decrement operator",
     "The operand of '--' must have arithmetic or pointer type. Correct the operand."},
    {1149, "arithmetic type expected for unary plus",
     "The operand of unary '+' must have integer or floating-point type. Correct the "
     "operand."},
    {1150, "arithmetic type expected for unary minus",
     "The operand of unary '-' must have integer or floating-point type. Correct the "
     "operand."},
    {1151, "struct or union object designator expected",
     "The left operand of '.' or '->' must be a struct or union, or a pointer to one. Check the "
     "operand's type."},
    {1152, "scalar or void type expected for cast",
     "A cast may only convert to an arithmetic type, a pointer type or void. Remove the cast to "
     "a struct, union or array type."},
    {1153, "cannot assign array type objects",
     "Arrays cannot be assigned as a whole. Copy the elements individually or wrap the array in "
     "a struct."},
    {1154, "parameter %d in '%s' must have a name",
     "Every parameter of a function definition must be named. Add a name to the parameter."},
    {1155, "'overlay' symbol '%s' not in function scope",
     "The 'overlay' storage class applies only to variables declared inside a function. Declare "
     "the variable 'static' or move it into the function."},
    {1156, "member '%s' declared as having function type",
     "A struct or union member cannot be a function. Declare the member as a pointer to a "
     "function instead."},
    {1157, "function 'main' should be declared as 'void main (void)'",
     "The program entry point takes no arguments and returns nothing on this target. Declare "
     "main as 'void main (void)'."},
    {1158, "arithmetic operands required for division operator",
     "Both operands of '/' must have integer or floating-point type. Correct the operands."},
    {1160, "conflicting storage classes specified",
     "A declaration may specify at most one storage class. Remove the conflicting storage "
     "class specifier."},
    {1161, "conflicting base types specified",
     "The declaration combines type specifiers that cannot be used together, such as 'char' and "
     "'int'. Remove the conflicting specifier."},
    {1162, "both 'signed' and 'unsigned' specified",
     "A type may be either signed or unsigned, not both. Remove one of the specifiers."},
    {1163, "function must be located in program memory",
     "Functions always reside in program memory, so the 'ram' qualifier cannot be applied to "
     "one. Remove the 'ram' qualifier from the function declaration."},
    {1165, "reference to incomplete tag '%s'",
     "The struct or union is used where its complete definition is required, but only a "
     "forward declaration is visible. Define the struct or union before this use."},
    {1166, "invalid type specification",
     "The declarator combines derivations that are not allowed, such as a function returning an "
     "array or a function. Correct the declaration, using pointers where needed."},
    {1168, "reference to undefined enumeration tag '%s'",
     "The enumeration tag is used without its list of enumerators and was not defined earlier. "
     "Define the enumeration before using its tag."},
    {1169, "anonymous members allowed in unions only",
     "A struct member without a name is only allowed as an unnamed bitfield. Give the member a "
     "name."},
    {1170, "non-integral type bitfield detected",
     "A bitfield must have an integer type and an integer constant width. Correct the type or "
     "width of the bitfield."},
    {1171, "bitfield width greater than 8 detected",
     "Bitfields on this target are at most 8 bits wide. Reduce the width or use an ordinary "
     "integer member."},
    {1172, "enumeration value of '%s' does not match previous",
     "The enumeration constant is defined again with a different value. Use distinct names or "
     "make the values agree."},
    {1173, "cannot locate a parameter in program memory, '%s'",
     "Parameters are passed in data memory and cannot be qualified 'rom'. Remove the 'rom' "
     "qualifier, or pass a pointer to the program memory object instead."},
    {1174, "local '%s' in program memory can not be 'auto'",
     "A local variable placed in program memory must have static storage duration. Declare it "
     "'static' or remove the 'rom' qualifier."},
    {1175, "static parameter detected in function pointer '%s'",
     "Parameters declared 'static' or 'overlay' are not supported in function pointer types, "
     "since the called function is not known. Declare those parameters 'auto'."},
    {1200, "cannot reference the address of a bitfield",
     "A bitfield does not occupy an addressable byte of its own, so its address cannot be "
     "taken. Copy the value into an ordinary variable first."},
    {1201, "cannot dereference a pointer to 'void' type",
     "A pointer to void does not identify the type of the object it points to. Cast the pointer "
     "to a pointer to the intended type before dereferencing it."},
    {1202, "call of non-function",
     "The expression being called is neither a function nor a pointer to a function. Check the "
     "declaration of the called name."},
    {1203, "too few arguments in function call",
     "The call supplies fewer arguments than the function's prototype declares. Supply all the "
     "arguments."},
    {1204, "too many arguments in function call",
     "The call supplies more arguments than the function's prototype declares. Remove the extra "
     "arguments or correct the prototype."},
    {1205, "unknown member '%s' in '%s'",
     "The named struct or union has no member of that name. Check the member's spelling and the "
     "type of the object."},
    {1206, "unknown member '%s'",
     "The struct or union has no member of that name. Check the member's spelling and the type "
     "of the object."},
    {1207, "tag '%s' is incomplete",
     "The struct or union has been declared but not defined, so its members and size are not "
     "known here. Define it before this use."},
    {1208, "\"#pragma interrupt\" detected inside function body",
     "Interrupt pragmas must appear at file scope. Move the pragma outside of any function "
     "body."},
    {1210, "unknown symbol '%s' in interrupt save list",
     "A name in the save= list of an interrupt pragma does not refer to a declared variable. "
     "Declare the variable before the pragma or correct the name."},
    {1211, "missing definition for interrupt function '%s'",
     "An interrupt pragma names a function that is not defined in this source file. Define the "
     "interrupt service function in the same file as its pragma."},
    {1212, "static function '%s' referenced but not defined",
     "A function with internal linkage is called or referenced but its body is missing from "
     "this source file. Define the function or remove the 'static' specifier."},
    {1213, "initializer list expected",
     "An array, struct or union must be initialized with a brace-enclosed list. Enclose the "
     "initial values in braces."},
    {1214, "constant expression expected in initializer",
     "Objects with static storage duration must be initialized with constants or addresses "
     "known at link time. Use a constant expression, or assign the value at run time."},
    {1216, "string initializer used for non-character array object",
     "A string literal can only initialize an array of characters. Use a brace-enclosed list "
     "for other element types."},
    {1218, "extraneous initializer values",
     "The initializer list holds more values than the object has elements or members. Remove "
     "the extra values or enlarge the object."},
    {1219, "integer constant expected",
     "An integer constant expression is required here, for example for an array size, a "
     "bitfield width or an enumeration value. Replace the expression with a constant."},
    {1220, "initializer detected in typedef declaration of '%s'",
     "A typedef declares a type name, not an object, and cannot be initialized. Remove the "
     "initializer."},
    {1221, "empty initializer list detected",
     "An initializer list must contain at least one value. Supply a value, such as { 0 }."},
    {1222, "\"#pragma config\" detected inside function body",
     "Configuration pragmas must appear at file scope. Move the pragma outside of any function "
     "body."},
    {1223, "configuration setting '%s' has already been specified",
     "Each configuration setting may be given only once in a source file. Remove the duplicate "
     "setting."},
    {1224, "configuration setting '%s' not recognized",
     "The selected device has no configuration setting of that name. Check the spelling, or "
     "list the device's settings with --help-config."},
    {1225, "configuration value '%s' not recognized for configuration setting '%s'",
     "The value is not one of those allowed for this setting on the selected device. List the "
     "valid values with --help-config."},
    {1226, "cannot specify both #pragma config and _CONFIG_DECL macro",
     "Configuration bits were given both with the obsolete _CONFIG_DECL macro and with "
     "#pragma config. Use #pragma config only."},
    {1227, "cannot specify #pragma config directive when compiling for generic device",
     "Configuration settings depend on the device, and none was selected. Name the device with "
     "the -p option."},
    {1250, "'%s' operand %s must be a literal",
     "This in-line assembly instruction operand cannot be relocated, so it must be a numeric "
     "constant. Replace the symbol with a literal value."},
    {1251, "'%s' operand count mismatch",
     "The in-line assembly instruction was given too few or too many operands. Check the "
     "instruction's operand list."},
    {1252, "invalid opcode '%s' detected for processor '%s'",
     "The in-line assembly mnemonic is not an instruction of the selected device. Check the "
     "spelling, the selected device and the instruction-set mode."},
    {1253, "constant operand expected",
     "An in-line assembly operand must be a constant expression, optionally added to a symbol. "
     "Remove calls, strings and variables from the operand expression."},
    {1300, "stack frame too large",
     "The locals of the function need more space than a stack frame can address. Reduce the "
     "size of the locals, or declare large ones 'static'."},
    {1301, "parameter frame too large",
     "The parameters of the function need more space than a stack frame can address. Pass "
     "large objects by pointer instead of by value."},
    {1302, "old style function declarations not supported",
     "Function definitions with identifier lists and separate parameter declarations are not "
     "accepted. Rewrite the definition with a prototype-style parameter list."},
    {1303, "'near' symbol defined in non-access qualified section",
     "An object qualified 'near' must be placed in access RAM, but the current data section is "
     "not declared with the 'access' attribute. Place the object in an access section or "
     "remove the 'near' qualifier."},
    {1304, "illegal use of obsolete 'overlay' storage class for symbol '%s'",
     "The obsolete 'overlay' storage class cannot be applied to functions or to file-scope "
     "objects in this mode. Declare the symbol 'static' or without a storage class."},
    {1500, "unable to open file '%s'",
     "The named file could not be opened. Check that it exists, that the path is correct and "
     "that it is readable."},
    {1504, "redefinition of '%s'",
     "The function or object is defined more than once. Remove one of the definitions, or make "
     "one of them a declaration."},
    {1505, "redeclaration of '%s'",
     "The symbol is declared again in the same scope in a way that conflicts with its earlier "
     "declaration. Remove or rename one of the declarations."},
    {1506, "function '%s' cannot have 'overlay' storage class specifier",
     "The 'overlay' storage class applies only to variables. Remove it from the function "
     "declaration."},
    {1507, "variable '%s' of 'overlay' storage class cannot have 'near' qualifier",
     "Overlay variables are placed in an overlaid data section chosen by the compiler, which "
     "need not be in access RAM. Remove the 'near' qualifier or the 'overlay' storage class."},
    {1508, "inconsistent linkage for %s",
     "The symbol is declared with external linkage after an earlier declaration gave it "
     "internal linkage. Make the declarations agree on 'static'."},
    {1509, "%s cannot have 'extern' storage class",
     "Parameters cannot be declared 'extern'. Remove the storage class specifier."},
    {1510, "%s cannot have 'extern' storage class, block scope, and an initializer",
     "An 'extern' declaration inside a function refers to an object defined elsewhere and "
     "cannot be initialized. Remove the initializer, or move the definition to file scope."},
    {1511, "ran out of internal memory for temps",
     "A statement needs more compiler temporaries than can be tracked. Break the expression "
     "into several simpler statements."},
    {1512, "redefinition of label '%s'",
     "The label is defined more than once in the same function. Rename one of the labels."},
    {1513, "redefinition of member '%s'",
     "A struct or union declares two members with the same name. Rename one of the "
     "members."},
    {1514, "cast of a pointer to floating point is undefined",
     "A pointer cannot be converted to a floating-point type. Cast the pointer to an integer "
     "type first if its numeric value is needed."},
    {1515, "redefinition of case value %ld",
     "The same value appears in two case labels of one switch statement. Remove or change one "
     "of the labels."},
    {1516, "array size must be greater than zero",
     "An array must have at least one element. Correct the array dimension."},

    // Warnings.
    {2001, "non-near symbol '%s' declared in access section '%s'",
     "Objects in an access section should be qualified 'near' so that the compiler can reach "
     "them without bank selection. Add the 'near' qualifier or place the object in a banked "
     "section."},
    {2002, "unknown pragma '%s'",
     "The pragma is not recognized by this compiler and has been ignored. Check its spelling."},
    {2003, "_CONFIG_DECL macro has been deprecated; please utilize #pragma config",
     "Configuration bits set with the _CONFIG_DECL macro are still accepted but the macro is "
     "obsolete. Replace it with #pragma config settings."},
    {2025, "default overlay locals is unsupported in Extended mode, -sco ignored",
     "In extended mode locals are always allocated on the software stack, so the option has no "
     "effect. Remove -sco from the command line."},
    {2026, "default static locals is unsupported in Extended mode, -scs ignored",
     "In extended mode locals are always allocated on the software stack, so the option has no "
     "effect. Remove -scs from the command line."},
    {2027, "default auto locals is redundant in Extended mode, -sca ignored",
     "In extended mode locals are always 'auto', so the option has no effect. Remove -sca from "
     "the command line."},
    {2028, "default static locals is unsupported in Extended mode, -Ol ignored",
     "In extended mode locals are always allocated on the software stack, so the option has no "
     "effect. Remove -Ol from the command line."},
    {2029, "default access RAM is unsupported in Extended mode, -Oa ignored",
     "In extended mode the access bank is used for stack-relative addressing, so data cannot "
     "be placed there by default. Remove -Oa from the command line."},
    {2052, "unexpected return value",
     "A function declared as returning void returns a value, which is discarded. Remove the "
     "value or change the function's return type."},
    {2053, "return value expected",
     "A function with a non-void return type returns without a value, so the caller receives an "
     "undefined result. Return a value of the function's type."},
    {2054, "suspicious pointer conversion",
     "A pointer is converted to or from an incompatible pointer or integer type without a "
     "cast. Check the types and add an explicit cast if the conversion is intended."},
    {2055, "expression is always false",
     "The condition is a constant zero, so the code it guards can never run. Check the "
     "condition."},
    {2056, "expression is always true",
     "The condition is a constant non-zero value, so the alternative branch can never run. "
     "Check the condition."},
    {2058, "call of function without prototype",
     "The function is called without a prototype in scope, so its arguments are not checked "
     "or converted. Declare a prototype before the call."},
    {2059, "unary minus of unsigned value",
     "Negating an unsigned value yields a large positive value rather than a negative one. Cast "
     "the operand to a signed type if a negative result is intended."},
    {2060, "shift expression has no effect",
     "The shift count is zero, so the shift does not change the value. Check the shift "
     "count."},
    {2062, "'->' operator expected, not '.'",
     "The left operand is a pointer to a struct or union, so its members are reached with "
     "'->'. The expression was treated as if '->' had been written."},
    {2063, "'.' operator expected, not '->'",
     "The left operand is a struct or union, not a pointer to one, so its members are reached "
     "with '.'. The expression was treated as if '.' had been written."},
    {2064, "static function '%s' not defined",
     "A function with internal linkage is declared but neither defined nor used in this "
     "source file. Remove the declaration or define the function."},
    {2065, "static function '%s' never referenced",
     "A function with internal linkage is defined but never called or referenced, so it only "
     "takes up program memory. Remove it if it is not needed."},
    {2066, "type qualifier mismatch in assignment",
     "The assignment discards a qualifier such as 'const' or 'volatile', or mixes 'rom' and "
     "'ram' or 'near' and 'far' pointers. Check the pointer types and add a cast if intended."},
    {2068, "obsolete use of implicit 'int' detected",
     "The declaration has no type specifier and was given type 'int'. Write the type "
     "explicitly."},
    {2069, "enumeration value exceeds maximum range",
     "The values of the enumeration do not fit in any supported integer type, so some of them "
     "lose their sign or magnitude. Reduce the range of the enumeration values."},
    {2071, "%s cannot have 'overlay' storage class; replacing with 'static'",
     "Parameters cannot be 'overlay'; the parameter has been made 'static' instead. Declare "
     "the parameter 'static' or 'auto' explicitly."},
    {2072, "invalid storage class specifier for %s; ignoring",
     "The storage class is not allowed for this declaration, for example 'static' on a "
     "function declared inside a block, and has been ignored. Remove the specifier or move the "
     "declaration to file scope."},
    {2073, "null-terminated initializer string too long",
     "The array is too small to hold the string together with its terminating null character, "
     "so the string has been truncated. Enlarge the array or leave its size unspecified."},
    {2100, "obsolete use of 'overlay' for symbol '%s', processing as 'auto'",
     "The 'overlay' storage class is not supported in extended mode and the symbol has been "
     "made 'auto'. Remove the 'overlay' specifier, or declare the symbol 'static'."},
    {2101, "obsolete use of 'static' storage for parameter '%s', treating as 'auto'",
     "Static parameters are not supported in extended mode and the parameter is passed on the "
     "software stack. Remove the 'static' specifier from the parameter."},
    {2102, "near range specifier ignored for 'auto' variable '%s'",
     "Auto variables and parameters live in the stack frame, so a 'near' qualifier cannot "
     "apply to them and has been ignored. Remove the 'near' qualifier."},

    // Messages.
    {3000, "test of floating point for equality detected",
     "Floating-point results are subject to rounding, so exact equality tests may fail "
     "unexpectedly. Compare the difference against a small tolerance instead."},
    {3002, "comparison of a signed integer to an unsigned integer detected",
     "The signed operand is converted to unsigned for the comparison, so a negative value "
     "compares as a large positive one. Cast one operand so that both have the same "
     "signedness."},
};

// Returns a pointer into the static table, so the row stays valid for the whole run and the caller
// must not free it. The lookup allocates nothing, which matters because post calls it for message
// 101 when memory has already run out. It neither counts nor shows anything: post does that with
// the text it gets, retrieve_message copies the text unformatted, and show_message_help prints it
// with the explanation. The number must match exactly; suppression and the diagnostic level play
// no part here.
const message_t *find_message(int n) {
  // The loop variable has to be a reference: with a copy, the address returned below would be that
  // of a local that is gone after the return. The scan must not stop at the first larger number
  // either. Looking for 1115, it meets 1114, then 1159, and finds 1115 only in the row after that.
  // If a number stood in two rows, the first would win and the second would never be found here,
  // though show_message_list would still print both. The cost grows with the table, but a lookup
  // happens once for a posted or requested message.
  for (const message_t &m : message_table)
    if (m.number == n) return &m;
  // Null is an ordinary answer for a number without a row, and callers have to test for it. post
  // then shows "unknown diagnostic" but still counts and levels the message by its number, so an
  // unlisted 2500 would count as a warning and an unlisted 1600 as an error towards maxerror.
  // retrieve_message leaves an empty string in the buffer, and show_message_help prints nothing.
  return nullptr;
}
