System.print("never printed")
break
// expect exit: 65
// expect stderr: [./errors/compile_format line 2] Error at 'break': Cannot use 'break' outside of a loop.
