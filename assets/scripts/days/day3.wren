// Day 3, Wednesday 10 November 1999: the last night. The garage is empty,
// Marguerite writes about L., the machine makes the camera page its browser's
// home, and the fourth input comes up again. Two ways out: reboot it, and the desk
// gets a new operator; or shut the machine down and go home. Either ends
// the story; after it the desk only says that it is closed.
import "game" for Blog, FS, Game, Mail, NightOwl, Registry, Web, Webcam
import "common" for Cameras, Desk, Night

var date = "1999-11-10"
var again = Desk.story("day3_seeded") == "true"
if (!again) {
  Desk.setStory("day3_seeded", "true")
  Game.setDate(date)
  Game.setClock(22, 5)
  // Somebody tidied the desktop.
  FS.remove("My Documents/shift notes.txt")
  FS.writeFile("My Documents/89.txt", "do not take the extra one\n")
  Desk.logEvent("CAM01 no vehicles in B1 (first time this month)")
  Blog.addArticle("eighty_nine", "halogen", "Eighty-nine", "L.", "1999-11-10",
    "Posted from the landing.",
    "<p><img src=\"webcam:landing\" width=\"320\" height=\"240\" alt=\"[the landing]\"></p>" +
    "<p>The door at the top is open. There is a desk on the other side with a lamp on, and a terminal, " +
    "and the camera is looking at me instead of at the stairs.</p><p>If you are reading this at the " +
    "night desk: do not reboot it. That is how it gets a new operator.</p>" +
    "<p>halfstair knew this stair, over on <a href=\"falsememory\">false memory</a>: <i>A stair with one more " +
    "step going up than coming down</i>.</p>",
    "email_read:day3_vance")
}
// The car that had been in the garage since Friday is gone, and so is
// every other.
Webcam.hideGroup("parking_lot", "cars")

// How the story ended, in the desk's own words: on the wind-down's balloon,
// and on every start after it. Either way the desk says that the story is
// over before the machine goes down.
class Ending {
  static over { Desk.story("ended") == "true" }
  static words {
    if (Desk.story("ending") == "home") {
      return "You shut the desk down and go home. Behind you the landing light stays on. Nobody rebooted CAM04. " +
        closing
    }
    return "CAM04 is back. Someone is coming up the east stairs to the desk. The night desk has a new operator. " +
      "Your handover is on the desktop. " + closing
  }
  static closing { "The story is over. New Game starts it again." }
  // The same in a line, for the desk after the end.
  static summary {
    if (Desk.story("ending") == "home") return "you went home, and nobody rebooted CAM04."
    return "you rebooted CAM04, and the desk has a new operator."
  }
  // The note the desk leaves for its new operator.
  static writeHandover() {
    Desk.setStory("handover_written", "true")
    FS.writeFile("handover.txt",
      "NIGHT DESK - handover\n\n" +
      "- Camera 4 is wired now. It always was.\n" +
      "- East stairs: 89. Do not take the extra one.\n" +
      "- Write everything down. Everything.\n")
  }
  static end(how, event) {
    Desk.setStory("ended", "true")
    Desk.setStory("ending", how)
    Desk.logEvent(event)
    refuseReboots(false)
    Game.log("the last night ends: " + how)
  }
  // Once the story has ended, the desk reboots no camera: CAM04 stays as
  // the operator who went home left it, and nothing is rebooted once the
  // desk has its new operator. The last words, the event log and the
  // closed desk tell the one ending.
  static refuseReboots(closed) {
    if (closed) {
      Cameras.refusal = "the night desk is closed. Nothing is rebooted from it now."
    } else if (Desk.story("ending") == "home") {
      Cameras.refusal = "the desk is shutting down. You are going home; CAM04 stays as it was."
    } else {
      Cameras.refusal = "the desk is shutting down. CAM04 is back; the desk has a new operator."
    }
  }
}

// Marguerite's letter: the machine answers it by making the camera page its
// browser's home. Nothing opens over the letter: the balloon that says the
// input is up says so, and the player opens DAVAZED when the letter is read.
Mail.onRead("day3_vance") {
  Web.homeUrl = "works.korvel/cams"
  Desk.noteRead("read_vance")
  Game.log("the camera page is DAVAZED's home")
}
// The fourth input comes up again: a little after the letter has been
// read, or later in the night without it.
var inputUp = Fn.new {
  if (Desk.story("day3_warned") != "true" && !Ending.over) {
    Desk.setStory("day3_warned", "true")
    Desk.logEvent("input 4 came up again: STAIRWELL")
    NightOwl.fire("MX-16: input 4 is up again. CAM04: motion on the top landing." +
      (Desk.flag("read_vance") ? " DAVAZED's home page is now the building cameras." : ""))
    Game.log("motion on the landing")
  }
}
Game.afterFlag("read_vance", 8) { inputUp.call() }

// One way out: the fourth camera rebooted.
Registry.onChange("PlayerActions", "rebooted_cam4") {|v|
  if (v == "true" && !Ending.over) {
    Ending.end("operator", "desk: new operator on shift")
    Night.check()
  }
}
// The other: the machine shut down once the fourth input is up. The desk
// stays on for the last words, then shuts itself down.
Game.onShutdown {
  if (Ending.over || Desk.story("day3_warned") != "true" || Game.session() != 3) return false
  Ending.end("home", "desk shut down; CAM04 left as it was")
  Night.finish(Ending.words)
  return true
}

if (Ending.over) {
  // The story is over: the desk says so, and how it ended, on every start.
  NightOwl.windDown = true
  NightOwl.setTimes([])
  Ending.refuseReboots(true)
  // Its clock runs on from the last night: past midnight it is the next day.
  Night.watchMidnight(date)
  // The machine went off before the wind-down could leave the handover.
  if (Desk.story("ending") == "operator" && Desk.story("handover_written") != "true") Ending.writeHandover()
  Game.after(7) { // once the boot screen has gone
    NightOwl.fire("The night desk is closed: " + Ending.summary + " " + Ending.closing)
  }
} else {
  // Marguerite's letter decides the night: the reminders name it while it
  // is unread, though the night can end without it.
  Night.begin(3, date, 22, 5, again, [
    ["read_vance", "Read Marguerite's mail, \"About L.\".", "read Marguerite's mail \"About L.\"", false],
    ["rebooted_cam4", "Read Marguerite's mail, \"About L.\". Then either reboot CAM04 from the TERMINAL\n" +
      "  (camctl reboot 4), or shut the machine down and go home.",
      "reboot CAM04 (camctl reboot 4), or shut down and go home"]
  ], null, Ending.words)
  Night.remindFrom("23:30")
  // The night's first step is Marguerite's letter.
  Night.pointAtMail("day3_vance", "Marguerite Vance", "About L.")
  Registry.onChange("PlayerActions", "read_vance") {|v| Night.refreshReminders() }
  // The handover appears with the last words, a minute before the machine
  // goes down: time to open it and read it. The last words send the player
  // to the desktop, so the windows make way for it there.
  Night.atWindDown {
    if (Desk.story("ending") == "operator") {
      Ending.writeHandover()
      Game.showDesktop()
    }
  }
  Night.after(180, "day3_input") { inputUp.call() }
}
Game.log("day 3 begins")
