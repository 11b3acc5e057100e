// Broken and deeply nested sources give compile errors, never a crash or a
// read past the end of the source. Each entry is compiled on its own.
import "meta" for Meta

var repeat = Fn.new {|text, count| (0...count).map {|i| text.replace("#", "%(i)") }.join() }

var sources = [
  // An interpolation that never closes.
  "\"\%(1",
  // A backslash, and a raw string opened, at the very end of the source.
  "\"\\",
  "\"\"\"",
  // A for loop needs three hidden locals beyond the declared ones.
  "{\n" + repeat.call("var v# = 0\n", 253) + "for (i in []) i\n}",
  // Too many arguments to a subscript and to a call.
  "0[" + repeat.call("0,", 52) + "0]",
  "System.print(" + repeat.call("0,", 52) + "0)",
  // Nesting deeper than the compiler holds.
  "class Deep {\n  m() {\n" * 255 + "}\n}\n" * 255,
  "(" * 300 + "1" + ")" * 300,
  "[" * 300 + "]" * 300,
  "{\n" * 300 + "}\n" * 300,
  "Fn.new {\n" * 300 + "}\n" * 300
]
for (source in sources) System.print(Meta.compile(source))
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect stderr: [./limits/broken_sources line 1] Error at end of file: Expect end of string interpolation.
// expect stderr: [./limits/broken_sources line 1] Error: Unterminated string.
// expect stderr: [./limits/broken_sources line 1] Error: Unterminated raw string.
// expect stderr: [./limits/broken_sources line 255] Error at ']': Cannot declare more than 256 variables in one scope. (Not enough space for for-loops internal variables)
// expect stderr: [./limits/broken_sources line 1] Error at ',': Methods cannot have more than 16 parameters.
// expect stderr: [./limits/broken_sources line 1] Error at ',': Methods cannot have more than 16 parameters.
// expect stderr: [./limits/broken_sources line 257] Error at 'class': Code cannot be nested more than 256 levels deep.
// expect stderr: [./limits/broken_sources line 1] Error at '(': Code cannot be nested more than 256 levels deep.
// expect stderr: [./limits/broken_sources line 1] Error at '[': Code cannot be nested more than 256 levels deep.
// expect stderr: [./limits/broken_sources line 128] Error at newline: Code cannot be nested more than 256 levels deep.
// expect stderr: [./limits/broken_sources line 85] Error at newline: Code cannot be nested more than 256 levels deep.

// Nesting the compiler can hold still compiles and runs.
var nested = Meta.compile("class Held {\n  static m() {\n" * 100 + "return 1\n" + "}\n}\nreturn Held.m()\n" * 100)
System.print(nested.call()) // expect: 1
System.print(Meta.compile("return " + "(" * 200 + "2" + ")" * 200).call()) // expect: 2
// A long "else if" chain does not nest.
var chain = "var x = 300\n" + repeat.call("if (x == #) {\n  x = -1\n} else ", 300) + "{\n  x = 0\n}\nreturn x"
System.print(Meta.compile(chain).call()) // expect: 0
