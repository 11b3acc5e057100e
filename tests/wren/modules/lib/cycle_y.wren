System.print("y start")
import "./lib/cycle_x" for X
var Y = "y"
System.print("y sees %(X)")
