System.print("main runs first") // expect: main runs first
import "./lib/broken" for Thing
// expect exit: 70
// expect stderr: [./modules/lib/broken line 1] Error at 'break': Cannot use 'break' outside of a loop.
// expect stderr: Could not compile module './modules/lib/broken'.
// expect stderr: [./modules/compile_error_in_import line 2] in (script)
