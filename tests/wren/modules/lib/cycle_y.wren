System.print("y start")
import "./cycle_x" for X
var Y = "y"
System.print("y sees %(X)")
