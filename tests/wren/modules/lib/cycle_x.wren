System.print("x start")
var X = "x"
import "./cycle_y" for Y
System.print("x sees %(Y)")
