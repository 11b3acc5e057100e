// Day 2, Tuesday 9 November 1999: the second night. Facilities answer a
// letter the player never wrote, a forum thread the player never started
// gets an answer, the multiplexer shows an input too many, and the forum
// hears about it.
import "game" for FS, Forum, Game, Mail, NightOwl, Registry, Webcam
import "common" for Desk, Night, Visits

var again = Desk.story("day2_seeded") == "true"
if (!again) {
  Desk.setStory("day2_seeded", "true")
  Game.setDate("1999-11-09")
  Game.setClock(22, 15)
  // The morning report, with the night as the player had it.
  var lost = Desk.story("cam3_lost") == "" ? "22:58" : Desk.story("cam3_lost")
  var back = Desk.story("cam3_back") == "" ? "23:01" : Desk.story("cam3_back")
  var rebooted = Desk.story("cam3_rebooted_at")
  Mail.add("day2_camera", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "About last night", "1999-11-09 22:10",
    "Hello again,\n\nThe monitor logged camera 3 dropping out again last night, at %(lost).\n" +
    "Facilities say the cable is new. Keep an eye on it for me.\n\n- M.", "")
  Mail.add("day2_monitor", "inbox", "Building Monitor <monitor@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "Nightly report: MX-16 inputs", "1999-11-09 06:00",
    "CAMERA 1: ok\nCAMERA 2: ok\n" +
    "CAMERA 3: signal lost %(lost), restored %(back)" + (rebooted == "" ? "" : " (rebooted from desk %(rebooted))") + "\n" +
    "INPUT 4: signal present %(lost) to %(back) (input not configured)\n\n" +
    "Watch the inputs live with muxview from the desk terminal.", "")
  // The forum thread the desk's account started while nobody sat at it: the
  // desk was used between 03:31 and 03:52, and the traces are where the
  // player looks.
  Mail.add("day2_nw_welcome", "inbox", "NIGHTWATCH <postmaster@nightwatch.net>", "desk_3 <desk@korvel-works.net>",
    "Welcome to NIGHTWATCH, desk_3", "1999-11-09 03:34",
    "Welcome, desk_3.\n\nYour account was opened at 03:33 from desk@korvel-works.net.\n" +
    "Post what your cameras saw in Feeds. Stills welcome, no faces.\n\n" +
    "[NIGHTWATCH](nightwatch)", "")
  Mail.markRead("day2_nw_welcome")
  Desk.logEventAt("1999-11-09 03:31", "desk terminal: logon (no operator on shift)")
  Desk.logEventAt("1999-11-09 03:52", "desk terminal: logoff")
  Visits.openAccount("nightwatch", "desk_3", "1999-11-09 03:52")
  Mail.add("day2_nightwatch", "inbox", "NIGHTWATCH <postmaster@nightwatch.net>", "desk_3 <desk@korvel-works.net>",
    "Reply to your thread: new here - stairwell cam logs", "1999-11-09 04:12",
    "Hello desk_3,\n\nmultiplex has replied to your thread \"new here - stairwell cam logs\" in Feeds:\n\n" +
    "  three minutes is a reboot. something is power cycling it.\n\n" +
    "Read the thread: [new here - stairwell cam logs](nightwatch/thread/nw_desk3)\n\n" +
    "You posted this thread at 03:40 from the night desk. You are subscribed to it.", "")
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

Registry.onChange("PlayerActions", "saw_cam4") {|v|
  if (v == "true") {
    NightOwl.fire("MX-16: input 4 signal present. Input 4 is not configured.")
    Game.log("input 4 is up")
  }
}
// The nightwatch regulars want to know what the multiplexer shows.
Game.afterFlag("saw_cam4", 8) {
  if (Desk.story("day2_asked") != "true" && !Desk.flag("posted_cam4")) {
    Desk.setStory("day2_asked", "true")
    Mail.add("day2_multiplex", "inbox", "NIGHTWATCH <postmaster@nightwatch.net>", "desk_3 <desk@korvel-works.net>",
      "Private message from multiplex", Desk.now,
      "multiplex wrote:\n\n  is your stairwell cam still dropping out? if the mux shows anything odd\n" +
      "  tonight, post it in your thread. somewhere that is not yours.\n" +
      "  snow on the live view with a clean tape counts.\n\n" +
      "Your thread: [new here - stairwell cam logs](nightwatch/thread/nw_desk3)", "")
    NightOwl.fire("NIGHTWATCH: multiplex asks what your mux shows. Tell them in your thread (MAIL has the link).")
    Game.log("multiplex writes")
  }
}

// The nightwatch regulars have an answer for everything, nearly.
Game.afterFlag("posted_cam4", 3) {
  if (Desk.story("day2_multiplex") != "true") {
    Desk.setStory("day2_multiplex", "true")
    Forum.addPost("nw_desk3", "multiplex", Desk.now,
      "<p><tt>an unconfigured input does not show a picture. it shows black. if yours shows a stairwell, " +
      "something is plugged into it. go and look at the back of the mux. take a torch.</tt></p>" +
      "<p><tt>and the snow on 3 is no fault. everything else gets what is in front of the lens. the live view " +
      "gets what the camera is looking at. while 4 is up, 3 is looking at the stairs.</tt></p>", "", true)
    Game.log("multiplex answered")
  }
}

// The second night ends when the fourth input has been seen and reported.
Night.begin(2, "1999-11-09", 22, 15, again, [
  ["saw_cam4", "Watch the multiplexer's inputs live: muxview in the TERMINAL\n  (the report \"Nightly report: MX-16 inputs\" says so).",
    "watch the inputs live (TERMINAL: muxview)"],
  ["posted_cam4", "Tell NIGHTWATCH what input 4 shows, in your thread\n  \"new here - stairwell cam logs\" (the mail from NIGHTWATCH links it).",
    "tell NIGHTWATCH what input 4 shows, in your thread"]
], ["1999-11-10", 22, 5], "Input 4 is written down somewhere that is not yours. The desk shuts down in a moment. Go home.")
// Each reminder names what is still open.
Night.remindFrom("23:00")
// The night's first step is Marguerite's mail.
Night.pointAtMail("day2_camera", "Marguerite Vance", "About last night")
for (flag in ["saw_cam4", "posted_cam4"]) {
  Registry.onChange("PlayerActions", flag) {|v| Night.check() }
}
Game.log("day 2 begins")
