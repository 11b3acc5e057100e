// transferError on the running fiber raises the error right there: try()
// catches it like any other error, and uncaught it ends the program.
var worker = Fiber.new {
  Fiber.current.transferError("worker failed")
  System.print("not reached")
}
System.print(worker.try()) // expect: worker failed
System.print(worker.isDone) // expect: true

var withObject = Fiber.new { Fiber.current.transferError([1, 2]) }
System.print(withObject.try()) // expect: [1, 2]

System.print("before") // expect: before
Fiber.current.transferError("main failed") // expect runtime error: main failed
System.print("not reached either")
