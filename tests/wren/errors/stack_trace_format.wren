class Outer {
  static run() { Inner.new().go(1) }
}
class Inner {
  construct new() {}
  go(x) { x.nope }
}
Outer.run()
// expect exit: 70
// expect stderr: Num does not implement 'nope'.
// expect stderr: [./errors/stack_trace_format line 6] in Inner.go(_)
// expect stderr: [./errors/stack_trace_format line 2] in static Outer.run()
// expect stderr: [./errors/stack_trace_format line 8] in (script)
