// Blocks and attributes follow the documented rules; each entry is compiled
// on its own.
import "meta" for Meta

var broken = [
  // A block on one line holds a single expression, not a statement.
  "Fn.new { return }",
  "if (true) { var a = 1 }",
  // A block that starts on a new line must end on one too.
  "if (true) {\n  System.print(1) }",
  "Fn.new {\n  1 }",
  // Attributes only go before a class or a method.
  "#key\nvar a = 1",
  "var b = 0\n#!key = 1\nSystem.print(2)",
  "class C {\n  m() {\n    #inner\n    return 1\n  }\n}"
]
for (source in broken) System.print(Meta.compile(source))
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect: null
// expect stderr: [./syntax/block_and_attribute_rules line 1] Error at 'return': Expected expression.
// expect stderr: [./syntax/block_and_attribute_rules line 1] Error at 'var': Expected expression.
// expect stderr: [./syntax/block_and_attribute_rules line 1] Error at 'a': Expect '}' at end of block.
// expect stderr: [./syntax/block_and_attribute_rules line 1] Error at '=': Expect end of file.
// expect stderr: [./syntax/block_and_attribute_rules line 2] Error at '}': Expect newline after statement.
// expect stderr: [./syntax/block_and_attribute_rules line 2] Error at end of file: Expect '}' at end of block.
// expect stderr: [./syntax/block_and_attribute_rules line 2] Error at '}': Expect newline after statement.
// expect stderr: [./syntax/block_and_attribute_rules line 2] Error at end of file: Expect '}' at end of block.
// expect stderr: [./syntax/block_and_attribute_rules line 1] Error at newline: Attributes can only be given before a class or a method.
// expect stderr: [./syntax/block_and_attribute_rules line 2] Error at newline: Attributes can only be given before a class or a method.
// expect stderr: [./syntax/block_and_attribute_rules line 3] Error at newline: Attributes can only be given before a class or a method.

// The forms the rules allow.
var fine = [
  "return Fn.new { 1 }.call()",
  "return Fn.new {\n  return 2\n}.call()",
  "return Fn.new {}.call()",
  "#key\nclass D {\n  #!tag = 1\n  static m { 3 }\n}\nreturn D.m",
  // A method call may continue on the next line.
  "return [1, 2]\n  .count"
]
for (source in fine) System.print(Meta.compile(source).call())
// expect: 1
// expect: 2
// expect: null
// expect: 3
// expect: 2
