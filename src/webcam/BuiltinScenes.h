#pragma once

#include <vector>

#include "webcam/SceneData.h"

// The six webcam scenes built in code, in the order the renderer adds them:
// parking_lot, server_room, hallway, stairwell, glass_test, city_block.
// Flat-coloured geometry from ScenePrimitives; no textures, skyboxes or
// portals, and no source file (they are never evicted).
namespace BuiltinScenes {

SceneData parkingLot();
SceneData serverRoom();
SceneData hallway();
SceneData stairwell();
SceneData glassTest();
SceneData cityBlock();

// All six in order.
std::vector<SceneData> all();

// One parked car at x, nose towards -z, between z -4.4 and -0.6: 7 boxes and
// 5 quads.
void addCar(SceneData& scene, float x, const Float3& srgb);

// One equipment rack centred at (x, z) with its front panel and 15 status
// lamps (5 rows of a green, an amber and a red lamp box in one place) on the
// +x side when `panelOnPlusX`, else on -x. The lamp groups are named
// "rack_<rack>_led_<row>_<colour>", all listed in group_faces, all but the
// green ones hidden; `rack` is then incremented.
void addServerRack(SceneData& scene, int& rack, float x, float z, bool panelOnPlusX);

} // namespace BuiltinScenes
