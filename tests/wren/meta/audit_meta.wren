import "meta" for Meta

// eval runs in the calling module: it can define new module variables that
// later compiled code sees.
Meta.eval("var Defined = 5")
System.print(Meta.getModuleVariables("./meta/audit_meta").contains("Defined")) // expect: true
System.print(Meta.compileExpression("Defined * 2").call()) // expect: 10

// A compiled function runs each time it is called.
var counter = 0
var bump = Meta.compile("counter = counter + 1")
bump.call()
bump.call()
System.print(counter) // expect: 2

// compileExpression sees classes of the module.
class Helper {
  static twice(x) { x * 2 }
}
System.print(Meta.compileExpression("Helper.twice(21)").call()) // expect: 42

// Errors at run time in evaluated code are ordinary runtime errors.
System.print(Fiber.new { Meta.eval("null.boom") }.try()) // expect: Null does not implement 'boom'.
