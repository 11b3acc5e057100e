// Relative imports start from the folder of the importing module.
import "./b" for Helper
import "./b" for Helper as SameHelper
var Combined = Helper.greet() + "/" + (SameHelper == Helper).toString
