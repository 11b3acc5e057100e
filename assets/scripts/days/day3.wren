// Day 3, Wednesday 10 November 1999: the last night. The garage is empty,
// Marguerite writes about L., the machine opens the camera page by itself,
// and rebooting the fourth camera ends the shift for good.
import "game" for Blog, FS, Game, Mail, NightOwl, Registry, Web, Webcam
import "common" for Desk, Night

var again = Desk.story("day3_seeded") == "true"
if (!again) {
  Desk.setStory("day3_seeded", "true")
  Game.setDate("1999-11-10")
  Game.setClock(22, 5)
  // Somebody tidied the desktop.
  FS.remove("My Documents/shift notes.txt")
  FS.writeFile("My Documents/89.txt", "do not take the extra one\n")
  Desk.logEvent("CAM01 no vehicles in B1 (first time this month)")
  Blog.addArticle("eighty_nine", "halogen", "Eighty-nine", "L.", "1999-11-10",
    "Posted from the landing.",
    "<p><img src=\"webcam:portal_test\" width=\"320\" height=\"240\" alt=\"[the landing]\"></p>" +
    "<p>The door at the top is open. There is a desk on the other side with a lamp on, and a terminal, " +
    "and the camera is looking at me instead of at the stairs.</p><p>If you are reading this at the " +
    "night desk: do not reboot it. That is how it gets a new operator.</p>",
    "email_read:day3_vance")
}
// The car that had been in the garage since Friday is gone, and so is
// every other.
Webcam.hideGroup("parking_lot", "cars")
NightOwl.setTimes(["23:30", "01:00"])
NightOwl.setMessage("23:30", "It is half past eleven. Go home.")

// Marguerite's letter: the machine answers it by opening the camera page.
Mail.onRead("day3_vance") {
  Web.homeUrl = "works.korvel/cams"
  Desk.noteRead("read_vance")
  if (Desk.story("day3_launched") != "true") {
    Desk.setStory("day3_launched", "true")
    Game.launch("browser")
    Game.log("the camera page opens by itself")
  }
}
// Watching the feeds a little while brings the fourth camera closer.
Game.afterFlag("read_vance", 8) {
  if (Desk.story("day3_warned") != "true") {
    Desk.setStory("day3_warned", "true")
    NightOwl.fire("CAM04: motion on the top landing.")
    Game.log("motion on the landing")
  }
}

// The end: the fourth camera rebooted, the desk gets its new operator.
Registry.onChange("PlayerActions", "rebooted_cam4") {|v|
  if (v == "true" && Desk.story("ended") != "true") {
    Desk.setStory("ended", "true")
    Desk.logEvent("CAM04 rebooted from the desk. Operator: new")
    Game.log("the last night ends")
    Night.check()
  }
}
if (Desk.story("ended") == "true") {
  NightOwl.windDown = true
  NightOwl.fire("The night desk is closed.")
} else {
  Night.begin(3, "1999-11-10", 22, 5, again, [
    ["rebooted_cam4", "CAM04 is waiting for the desk to reboot it: camctl reboot 4"]
  ], null, "Someone is coming up the east stairs.")
}
Game.log("day 3 begins")
