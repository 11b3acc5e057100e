import "meta" for Meta

var Visible = 1
var alsoVisible = 2
var vars = Meta.getModuleVariables("./meta/meta")
System.print(vars.contains("Visible")) // expect: true
System.print(vars.contains("alsoVisible")) // expect: true
System.print(vars.contains("Meta")) // expect: true
System.print(vars.contains("Nope")) // expect: false

// eval runs code in the calling module and sees its variables.
var counter = 1
Meta.eval("counter = counter + 41")
System.print(counter) // expect: 42
Meta.eval("System.print(\"from eval\")") // expect: from eval

// compile returns a function, or null when the code does not compile.
var fn = Meta.compile("return counter * 2")
System.print(fn is Fn) // expect: true
System.print(fn.call()) // expect: 84
System.print(Meta.compileExpression("1 + 2").call()) // expect: 3
System.print(Meta.compileExpression("Visible + alsoVisible").call()) // expect: 3
