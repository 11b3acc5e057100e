import "./lib/a" for A, B as Renamed, Shape
// expect: loading a
System.print(A) // expect: value of A
System.print(Renamed) // expect: value of B
System.print(Shape.new().name) // expect: shape from a

// A module runs only once, however often it is imported.
import "./lib/a" for A as Again
System.print(Again == A) // expect: true

// A module is named by its path and loaded once per path; a relative
// import starts from the folder of the module that makes it.
import "./lib/uses_sibling" for Combined
// expect: loading b
System.print(Combined) // expect: hello from b/true
import "./lib/sub/c" for C
System.print(C) // expect: c sees value of A

// An import with no variable list just runs the module.
import "./lib/b"

// Other spellings of the same path are the same module: a name that is not
// relative starts from the folder of the script being run.
import "lib/b" for Helper as Other
import "./lib/../lib/./b" for Helper
System.print(Other == Helper) // expect: true

// A cycle: the second module sees what the first defined before the import.
import "./lib/cycle_x" for X
// expect: x start
// expect: y start
// expect: y sees x
// expect: x sees y

// Imported names are ordinary module variables of the importer.
var Local = A + "!"
System.print(Local) // expect: value of A!

// Built-in modules.
import "meta" for Meta
import "random" for Random
System.print(Meta is Class) // expect: true
System.print(Random is Class) // expect: true
