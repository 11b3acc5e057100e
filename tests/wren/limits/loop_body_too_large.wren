// A loop body with more code than a backward jump can span is a compile
// error, also in a loop without an exit test, which has no forward jump
// to report it.
import "meta" for Meta
var body = "1," * 20000
System.print(Meta.compile("while (true) {\n  var x = [%(body)1]\n}\n")) // expect: null
System.print(Meta.compile("var y = 0\nwhile (y == 0) {\n  y = [%(body)1]\n}\n")) // expect: null
// expect stderr: [./limits/loop_body_too_large line 3] Error at '}': Loop body too large.
// expect stderr: [./limits/loop_body_too_large line 4] Error at '}': Loop body too large.
// expect stderr: [./limits/loop_body_too_large line 4] Error at '}': Too much code to jump over.
