// Imports name modules as written, from the folder of the script being run.
import "./lib/b" for Helper
import "./lib/b" for Helper as SameHelper
var Combined = Helper.greet() + "/" + (SameHelper == Helper).toString
