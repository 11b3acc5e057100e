// Day 2, Tuesday 9 November 1999: the second night. Facilities answer a
// letter the player never wrote, the multiplexer shows an input too many,
// and the forum hears about it.
import "game" for FS, Forum, Game, Mail, NightOwl, Registry, Webcam
import "common" for Desk

if (Desk.story("day2_seeded") != "true") {
  Desk.setStory("day2_seeded", "true")
  Game.setDate("1999-11-09")
  Game.setClock(22, 15)
  Mail.add("day2_camera", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "About last night", "1999-11-09 22:20",
    "Hello again,\n\nThe monitor logged camera 3 dropping out four times last night.\n" +
    "Facilities say the cable is new. Keep an eye on it for me.\n\n- M.", "")
  Mail.sendFile("assets/scripts/mail/day2_monitor.txt")
  // The last night man's drawer, emptied onto the desk.
  FS.createFolder("My Documents/Old desk")
  FS.writeFile("My Documents/Old desk/stairs.txt",
    "east stairs\n\n" +
    "mon  88\ntue  88\nwed  88 at ten, 89 at four\nthu  89\nfri  89. door at the top. there is no door at the top.\n")
  FS.setDate("My Documents/Old desk/stairs.txt", "1999-11-05")
  Desk.logEvent("CAM01 every vehicle one bay along; no barrier events")
}
// Overnight every car in the garage has moved one bay along.
Webcam.showGroup("parking_lot", "cars")
Webcam.translateGroup("parking_lot", "cars", 2.7, 0, 0)
NightOwl.setTimes(["23:00", "01:00", "02:00"])
NightOwl.setMessage("23:00", "It is eleven. Write up the log before camera 3 drops out again.")

Registry.onChange("PlayerActions", "saw_cam4") {|v|
  if (v == "true") {
    NightOwl.fire("MX-16: input 4 signal present. Input 4 is not configured.")
    Game.log("input 4 is up")
  }
}

// The nightwatch regulars have an answer for everything, nearly.
Game.afterFlag("posted_cam4", 3) {
  if (Desk.story("day2_multiplex") != "true") {
    Desk.setStory("day2_multiplex", "true")
    Forum.addPost("nw_desk3", "multiplex", "1999-11-09 23:40",
      "<p><tt>an unconfigured input does not show a picture. it shows black. if yours shows a stairwell, " +
      "something is plugged into it. go and look at the back of the mux. take a torch.</tt></p>", "", true)
    Game.log("multiplex answered")
  }
}

// The second night ends when the fourth input has been seen and reported.
class Night2 {
  static check() {
    if (!Desk.flag("saw_cam4") || !Desk.flag("posted_cam4")) return
    if (Desk.story("day2_end") == "true") return
    Desk.setStory("day2_end", "true")
    Desk.runClockOn(22, 59)
    Game.after(8) {
      NightOwl.windDown = true
      Game.advanceSession("1999-11-10", 22, 5)
      Game.log("the second night winds down")
    }
  }
}
Registry.onChange("PlayerActions", "saw_cam4") {|v| Night2.check() }
Registry.onChange("PlayerActions", "posted_cam4") {|v| Night2.check() }
if (Desk.story("day2_end") == "true" && Game.session() == 2) {
  Game.after(1) {
    NightOwl.windDown = true
    Game.advanceSession("1999-11-10", 22, 5)
  }
}
Game.log("day 2 begins")
