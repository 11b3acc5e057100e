// Runs at the start of every day, before that day's script.
import "game" for Game, Registry

// The first time the player opens the handover mail, the desk remembers it.
class Desk {
  static noteRead(what) {
    if (Registry.get("PlayerActions", what) != "true") {
      Registry.set("PlayerActions", what, "true")
      Game.log("desk: %(what)")
    }
  }
}

// The forums and the blog are built from the save on every visit.
import "game" for Blog, Forum, Web
for (site in ["lateshift", "falsememory", "nightwatch"]) {
  Web.serve(site) {|url| Forum.render(url) }
}
Web.serve("halogen") {|url| Blog.render(url) }
