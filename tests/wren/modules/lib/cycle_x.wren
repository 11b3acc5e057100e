System.print("x start")
var X = "x"
import "./lib/cycle_y" for Y
System.print("x sees %(Y)")
