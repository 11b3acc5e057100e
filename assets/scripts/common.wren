// Runs at the start of every day, before that day's script: what the desk
// machine offers on every night (web pages, terminal commands) and the
// small helpers the day scripts share.
import "game" for Blog, Forum, Game, Mail, Registry, Terminal, Web, Webcam

class Desk {
  // The first time the player does something, the desk remembers it.
  static noteRead(what) {
    if (!flag(what)) {
      Registry.set("PlayerActions", what, "true")
      Game.log("desk: %(what)")
    }
  }
  static flag(name) { Registry.get("PlayerActions", name) == "true" }
  // Story state that is not a player action.
  static story(key) { Registry.get("Story", key) }
  static setStory(key, value) { Registry.set("Story", key, value) }
  // Lines for the terminal, which wants a carriage return before each feed.
  static lines(list) { list.join("\r\n") }
  // Time runs on to h:m, never back (a night that starts in the evening
  // and runs past midnight counts the small hours as later).
  static runClockOn(h, m) {
    var now = Game.hour() * 60 + Game.minute()
    if (now < 12 * 60) now = now + 24 * 60
    var then = h * 60 + m
    if (then < 12 * 60) then = then + 24 * 60
    if (then > now) Game.setClock(h, m)
  }
  // One line of the camera event log, kept in the save.
  static logEvent(text) {
    var log = story("cam_log")
    setStory("cam_log", (log == "" ? "" : log + "\n") + Game.date() + " " + Game.time() + "  " + text)
  }
}

// The cameras of the building as the desk knows them: number, feed, place.
class Cameras {
  static all {
    var list = [[1, "parking_lot", "GARAGE B1"], [2, "server_room", "SERVER ROOM"], [3, "hallway", "HALL B, 3RD FLOOR"]]
    if (Desk.flag("saw_cam4")) list.add([4, "stairwell", "(not on plan)"])
    return list
  }
  static find(number) {
    for (c in all) if (c[0] == number) return c
    return null
  }
}

// The forums and the blog are built from the save on every visit.
for (site in ["lateshift", "falsememory", "nightwatch"]) {
  Web.serve(site) {|url| Forum.render(url) }
}
Web.serve("halogen") {|url| Blog.render(url) }

// The building's camera page is made by the desk machine itself; the rest of
// the intranet is plain pages.
Web.serve("works.korvel/cams") {|url|
  // Two feeds to a row, so that the whole bank fits the window.
  var cells = []
  for (c in Cameras.all) {
    var note = c[0] == 4 ? "<font color=\"#c00000\"><b>NOT ON PLAN</b></font>" : "recording"
    cells.add("<td><b>CAM0%(c[0])</b> <small>%(c[2])</small> - %(note)<br>" +
      "<img src=\"webcam:%(c[1])\" width=\"160\" height=\"120\" alt=\"[CAM0%(c[0]) %(c[2])]\"></td>")
  }
  if (cells.count % 2 == 1) cells.add("<td></td>")
  var rows = ""
  var i = 0
  while (i < cells.count) {
    rows = rows + "<tr valign=\"top\">" + cells[i] + cells[i + 1] + "</tr>\n"
    i = i + 2
  }
  var log = Desk.story("cam_log")
  if (log == "") log = "(no events)"
  return "<html><head><title>KORVEL Works - cameras</title></head>" +
    "<body bgcolor=\"#101018\" text=\"#c8d0c0\" link=\"#80c0ff\">" +
    "<h2>KORVEL Works - building cameras</h2>" +
    "<p><small>Night desk view. %(Game.dayOfWeek()) %(Game.date()), %(Game.time()).</small></p>" +
    "<table border=\"1\" cellpadding=\"4\">" + rows + "</table>" +
    "<h3>Event log</h3><p><tt>" + log.split("\n").join("<br>") + "</tt></p>" +
    "<p><a href=\"works.korvel/index.html\">Intranet home</a></p></body></html>"
}

// camctl: the camera controller, from the desk's terminal.
Terminal.register("camctl") {|args|
  var cmd = args.count > 1 ? args[1] : "status"
  var number = args.count > 2 ? Num.fromString(args[2]) : null
  if (cmd == "status") {
    var out = ["CAM  FEED         PLACE"]
    for (c in Cameras.all) out.add(" %(c[0])   %(c[1])  %(c[2])")
    return Desk.lines(out)
  }
  if (cmd != "view" && cmd != "reboot") return "usage: camctl [status | view N | reboot N]"
  var cam = number == null ? null : Cameras.find(number)
  if (cam == null) return "camctl: no camera %(args.count > 2 ? args[2] : "given")"
  if (cmd == "view") {
    Terminal.showImage(cam[1])
    Desk.noteRead("viewed_cam%(cam[0])")
    return "camctl: showing CAM0%(cam[0]) %(cam[2])"
  }
  Desk.logEvent("CAM0%(cam[0]) rebooted from the desk")
  Desk.noteRead("rebooted_cam%(cam[0])")
  return Desk.lines(["camctl: CAM0%(cam[0]) power off ... ok", "camctl: CAM0%(cam[0]) power on .... ok",
    "camctl: CAM0%(cam[0]) sync ........ " + (cam[0] == 4 ? "ok (who is this for?)" : "ok")])
}

// mux: the multiplexer's own console, a prompt of its own until "exit".
Terminal.register("mux") {|args|
  Terminal.pushContext("mux> ") {|line|
    var cmd = line[0]
    if (cmd == "exit" || cmd == "quit") {
      Terminal.popContext()
      Game.log("mux console closed")
      return "mux: console closed"
    }
    if (cmd == "inputs") {
      var out = ["IN  CAMERA  STATE"]
      for (c in Cameras.all) out.add(" %(c[0])  CAM0%(c[0])   " + (c[0] == 4 ? "LOCKED (no cable)" : "LOCKED"))
      return Desk.lines(out)
    }
    if (cmd == "log") {
      var log = Desk.story("cam_log")
      return log == "" ? "(no events)" : Desk.lines(log.split("\n"))
    }
    if (cmd == "help") return "inputs   log   exit"
    return null
  }
  Game.log("mux console opened")
  return "KORVEL MX-16 multiplexer console. Type help."
}

// muxview: the multiplexer's live picture of its inputs, full screen.
// From the second night on, input 3 goes to snow while it is watched and a
// fourth input comes up.
class MuxView {
  static start() {
    __t = 0
    __drawn = -1
    Terminal.enterTUI(Fn.new {|key, mods|
      if (key == "q" || key == "escape") {
        Terminal.exitTUI()
        Game.log("muxview closed")
      }
    }, Fn.new {|dt|
      __t = __t + dt
      var step = (__t * 2).floor
      if (step != __drawn) {
        __drawn = step
        draw()
      }
    })
  }
  static haunted { Game.session() >= 2 }
  static draw() {
    Terminal.attrset(7, 0)
    Terminal.clear()
    Terminal.attrset(15, 1)
    Terminal.move(0, 0)
    Terminal.addstr(" KORVEL MX-16  LIVE INPUTS          %(Game.date()) %(Game.time())   q: quit ".trim())
    Terminal.clrtoeol()
    Terminal.attrset(7, 0)
    var inputs = [[1, "GARAGE B1"], [2, "SERVER ROOM"], [3, "HALL B"]]
    var snow = haunted && __t > 2
    if (haunted && __t > 4) inputs.add([4, "STAIRWELL"])
    var row = 3
    for (i in inputs) {
      Terminal.move(row, 4)
      var bar = "##########"
      var state = "OK"
      if (i[0] == 3 && snow) {
        bar = ":.:..:.:.:"
        state = "SNOW"
      }
      if (i[0] == 4) state = "OK  (no cable on input 4)"
      Terminal.attrset(i[0] == 4 ? 12 : 10, 0)
      Terminal.addstr("IN %(i[0])  %(i[1])")
      Terminal.move(row, 28)
      Terminal.addstr("[%(bar)]  %(state)")
      row = row + 2
    }
    if (inputs.count == 4 && !Desk.flag("saw_cam4")) {
      Desk.logEvent("input 4 came up: STAIRWELL")
      Desk.noteRead("saw_cam4")
    }
    Terminal.attrset(7, 0)
    Terminal.move(Terminal.rows - 2, 4)
    Terminal.addstr(snow ? "Input 3 lost. Input 4 has no camera wired to it." : "All inputs locked.")
  }
}
Terminal.register("muxview") {|args|
  MuxView.start()
  return ""
}

// The first visit to the camera page is remembered.
Registry.onChange("PlayerActions", "browsed_works.korvel") {|value|
  if (value == "true") Game.log("desk: camera page seen")
}

// Once the handover has been read the camera page is among the favorites,
// on every night (favorites last for the run only).
Mail.onRead("day1_handover") { Web.addBookmark("Building cameras", "works.korvel/cams") }
