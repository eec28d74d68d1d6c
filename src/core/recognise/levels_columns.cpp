// The built-in descriptions of the columns of the game's levels table, in the order of the file.

#include "column_descriptions.h"

// Pairs each column header with the help text for it, as constant data with no logic of its own.
// The size 184 must change with the rows: a surplus row does not compile, while a missing one
// leaves an empty entry at the end. Numbered columns work in sets by index, so the text of Warp3
// refers to Vis3, ObjPrb3 to ObjGrp3, and cpct2 and camt2 to cmon2; renumbering one means
// rewording its partners. The value for "unused" differs by column: 0 for Vis, -1 for Warp, 255 or
// more for Waypoint. A bare name is Normal, (N) Nightmare and (H) Hell, but nmon covers both
// harder difficulties.
const std::array<LevelsColumn, 184> LEVELS_COLUMNS = {{
    {u"Name", u"Defines the unique name pointer for the area level, which is used in other files."},
    {u"Id", u"Defines the unique numeric ID for the area level. Other files and fields refer to the area "
            u"level by this value."},
    {u"Pal", u"Defines which palette the area level uses. This normally matches the Act, from 0 to 4."},
    {u"Act", u"Defines the Act number that the area level is a part of. This uses index values from 0 to 4 "
             u"to convey Act 1 to Act 5."},
    {u"QuestFlag", u"Quest flag that a player must have to enter the area level in Classic mode. If this "
                   u"equals 0, then ignore this."},
    {u"QuestFlagEx", u"Quest flag that a player must have to enter the area level in Expansion mode. If this "
                     u"equals 0, then ignore this."},
    {u"Layer", u"Defines a unique numeric layer ID for the area level. The automap uses it to keep the area "
               u"levels of an Act apart."},
    {u"SizeX", u"Width of the area level in tiles for Normal Difficulty."},
    {u"SizeX(N)", u"Width of the area level in tiles for Nightmare Difficulty."},
    {u"SizeX(H)", u"Width of the area level in tiles for Hell Difficulty."},
    {u"SizeY", u"Height of the area level in tiles for Normal Difficulty."},
    {u"SizeY(N)", u"Height of the area level in tiles for Nightmare Difficulty."},
    {u"SizeY(H)", u"Height of the area level in tiles for Hell Difficulty."},
    {u"OffsetX",
     u"Horizontal position of the area level's upper left corner on the Act's world grid, in tiles."},
    {u"OffsetY",
     u"Vertical position of the area level's upper left corner on the Act's world grid, in tiles."},
    {u"Depend", u"Assigns another level to be this area level\u2019s depended level. Uses the level 'Id' "
                u"field. If this equals 0, then ignore this."},
    {u"Teleport", u"Controls the functionality of Teleport/Dragon Flight. 0: disabled, 1: enabled, 2: "
                  u"enabled but adheres to room collision."},
    {u"Rain",
     u"Controls the weather of an outdoor area level. 0: clear, 1: rain, which falls as snow in Act 5."},
    {u"Mud", u"If equals 1, units walking in the rain kick up mud in the area level. If this equals 0, then "
             u"ignore this."},
    {u"NoPer", u"If equals 1, the perspective display mode is turned off in the area level. 0: perspective "
               u"is allowed."},
    {u"LOSDraw", u"If equals 1, monsters and objects are only drawn when they are in the player's line of "
                 u"sight. If this equals 0, then ignore this."},
    {u"FloorFilter", u"If equals 1, floor tiles of the area level are drawn with smoothing. If this equals "
                     u"0, then ignore this."},
    {u"BlankScreen", u"If equals 1, the screen outside the drawn parts of the area level is left black. If "
                     u"this equals 0, then ignore this."},
    {u"DrawEdges",
     u"If equals 1, the tiles along the edges of the area level are drawn. 0: the edges are hidden."},
    {u"DrlgType",
     u"Determines the type of Dynamic Random Level Generation. 0: None, 1: Maze, 2: Preset, 3: Outdoor."},
    {u"LevelType", u"Defines the level type ID from LvlTypes.txt, which selects the tile files the area "
                   u"level is built from."},
    {u"SubType", u"Defines the substitution type ID from LvlSub.txt used to vary tile groups of an outdoor "
                 u"area level. -1: no substitutions."},
    {u"SubTheme", u"Selects which theme of the substitution type is used, from 0 to 4. -1: no theme."},
    {u"SubWaypoint",
     u"Defines the substitution type ID from LvlSub.txt used to place a waypoint in an outdoor area level."},
    {u"SubShrine",
     u"Defines the substitution type ID from LvlSub.txt used to place shrines in an outdoor area level."},
    {u"Vis0", u"Defines the 'Id' of an area level reached from this area level through connection 0. If this "
              u"equals 0, then ignore this."},
    {u"Vis1", u"Defines the 'Id' of an area level reached from this area level through connection 1. If this "
              u"equals 0, then ignore this."},
    {u"Vis2", u"Defines the 'Id' of an area level reached from this area level through connection 2. If this "
              u"equals 0, then ignore this."},
    {u"Vis3", u"Defines the 'Id' of an area level reached from this area level through connection 3. If this "
              u"equals 0, then ignore this."},
    {u"Vis4", u"Defines the 'Id' of an area level reached from this area level through connection 4. If this "
              u"equals 0, then ignore this."},
    {u"Vis5", u"Defines the 'Id' of an area level reached from this area level through connection 5. If this "
              u"equals 0, then ignore this."},
    {u"Vis6", u"Defines the 'Id' of an area level reached from this area level through connection 6. If this "
              u"equals 0, then ignore this."},
    {u"Vis7", u"Defines the 'Id' of an area level reached from this area level through connection 7. If this "
              u"equals 0, then ignore this."},
    {u"Warp0", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis0'. -1: no warp."},
    {u"Warp1", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis1'. -1: no warp."},
    {u"Warp2", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis2'. -1: no warp."},
    {u"Warp3", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis3'. -1: no warp."},
    {u"Warp4", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis4'. -1: no warp."},
    {u"Warp5", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis5'. -1: no warp."},
    {u"Warp6", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis6'. -1: no warp."},
    {u"Warp7", u"Defines the warp ID from LvlWarp.txt that leads to the area level in 'Vis7'. -1: no warp."},
    {u"Intensity", u"Intensity of the area level's ambient light, from 0 to 255. If this and the three "
                   u"colour fields equal 0, the default lighting is used."},
    {u"Red", u"Red component of the area level's ambient light, from 0 to 255."},
    {u"Green", u"Green component of the area level's ambient light, from 0 to 255."},
    {u"Blue", u"Blue component of the area level's ambient light, from 0 to 255."},
    {u"Portal", u"If equals 1, the area level is treated as a portal level, such as the area of a red "
                u"portal. If this equals 0, then ignore this."},
    {u"Position", u"If equals 1, players entering the area level are placed at a special position instead of "
                  u"the warp's usual entry point. If this equals 0, then ignore this."},
    {u"SaveMonsters", u"If equals 1, monsters of the area level are kept when players leave and found again "
                      u"when they return. 0: monsters respawn."},
    {u"Quest", u"Defines the quest ID whose quest items and monsters belong to the area level. If this "
               u"equals 0, then ignore this."},
    {u"WarpDist",
     u"Distance in game units within which a player must stand to use one of the area level's warps."},
    {u"MonLvl", u"Level of the monsters in the area level for Normal Difficulty in Classic mode."},
    {u"MonLvl(N)", u"Level of the monsters in the area level for Nightmare Difficulty in Classic mode."},
    {u"MonLvl(H)", u"Level of the monsters in the area level for Hell Difficulty in Classic mode."},
    {u"MonLvlEx", u"Level of the monsters in the area level for Normal Difficulty in Expansion mode."},
    {u"MonLvlEx(N)", u"Level of the monsters in the area level for Nightmare Difficulty in Expansion mode."},
    {u"MonLvlEx(H)", u"Level of the monsters in the area level for Hell Difficulty in Expansion mode."},
    {u"MonDen", u"Monster density (random value out of 100000) for Normal Difficulty."},
    {u"MonDen(N)", u"Monster density (random value out of 100000) for Nightmare Difficulty."},
    {u"MonDen(H)", u"Monster density (random value out of 100000) for Hell Difficulty."},
    {u"MonUMin",
     u"Minimum number of unique and champion monster packs spawned in the area level for Normal Difficulty."},
    {u"MonUMin(N)", u"Minimum number of unique and champion monster packs spawned in the area level for "
                    u"Nightmare Difficulty."},
    {u"MonUMin(H)",
     u"Minimum number of unique and champion monster packs spawned in the area level for Hell Difficulty."},
    {u"MonUMax",
     u"Maximum number of unique and champion monster packs spawned in the area level for Normal Difficulty."},
    {u"MonUMax(N)", u"Maximum number of unique and champion monster packs spawned in the area level for "
                    u"Nightmare Difficulty."},
    {u"MonUMax(H)",
     u"Maximum number of unique and champion monster packs spawned in the area level for Hell Difficulty."},
    {u"MonWndr", u"If equals 1, wandering monsters from wanderingmon.txt can spawn in the area level. If "
                 u"this equals 0, then ignore this."},
    {u"MonSpcWalk", u"Distance used to place monsters that spawn walking in from special spots of the area "
                    u"level. If this equals 0, then ignore this."},
    {u"NumMon", u"Number of different monster types picked at random from the monster columns to spawn in "
                u"the area level."},
    {u"mon1", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon2", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon3", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon4", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon5", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon6", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon7", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon8", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon9", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon10", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon11", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon12", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon13", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon14", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon15", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon16", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon17", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon18", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon19", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon20", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon21", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon22", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon23", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon24", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"mon25", u"Monster ID from monstats.txt for Normal Difficulty."},
    {u"rangedspawn", u"If equals 1, the first monster type picked for the area level is a ranged one when "
                     u"possible. If this equals 0, then ignore this."},
    {u"nmon1", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon2", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon3", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon4", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon5", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon6", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon7", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon8", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon9", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon10", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon11", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon12", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon13", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon14", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon15", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon16", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon17", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon18", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon19", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon20", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon21", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon22", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon23", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon24", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"nmon25", u"Monster ID from monstats.txt for Nightmare and Hell Difficulty."},
    {u"umon1", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon2", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon3", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon4", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon5", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon6", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon7", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon8", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon9", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
               u"Difficulty."},
    {u"umon10", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon11", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon12", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon13", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon14", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon15", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon16", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon17", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon18", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon19", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon20", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon21", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon22", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon23", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon24", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"umon25", u"Monster ID from monstats.txt that can spawn as a unique or champion monster pack in Normal "
                u"Difficulty."},
    {u"cmon1",
     u"Critter monster ID from monstats.txt, a harmless creature that can spawn in the area level."},
    {u"cmon2",
     u"Critter monster ID from monstats.txt, a harmless creature that can spawn in the area level."},
    {u"cmon3",
     u"Critter monster ID from monstats.txt, a harmless creature that can spawn in the area level."},
    {u"cmon4",
     u"Critter monster ID from monstats.txt, a harmless creature that can spawn in the area level."},
    {u"cpct1", u"Chance out of 100 that the critter in 'cmon1' spawns."},
    {u"cpct2", u"Chance out of 100 that the critter in 'cmon2' spawns."},
    {u"cpct3", u"Chance out of 100 that the critter in 'cmon3' spawns."},
    {u"cpct4", u"Chance out of 100 that the critter in 'cmon4' spawns."},
    {u"camt1", u"Number of critters of the type in 'cmon1' that spawn."},
    {u"camt2", u"Number of critters of the type in 'cmon2' that spawn."},
    {u"camt3", u"Number of critters of the type in 'cmon3' that spawn."},
    {u"camt4", u"Number of critters of the type in 'cmon4' that spawn."},
    {u"Themes", u"Bit flags choosing the room themes (such as treasure rooms, shrines or barrels) allowed in "
                u"the area level. If this equals 0, then ignore this."},
    {u"SoundEnv", u"Defines the sound environment ID from SoundEnviron.txt that sets the area level's music "
                  u"and ambient sound."},
    {u"Waypoint", u"Unique numeric ID for the Waypoint. Ignore if >= 255."},
    {u"LevelName", u"String key for the area level's name as shown on the automap and in the waypoint list."},
    {u"LevelWarp",
     u"String key for the text shown when the mouse is over a warp leading into the area level."},
    {u"LevelEntry", u"String key for the message shown when a player enters the area level."},
    {u"ObjGrp0", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjGrp1", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjGrp2", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjGrp3", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjGrp4", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjGrp5", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjGrp6", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjGrp7", u"Object group ID from objgroup.txt that can spawn in the area level. If this equals 0, "
                 u"then ignore this."},
    {u"ObjPrb0", u"Chance out of 100 that the object group in 'ObjGrp0' spawns."},
    {u"ObjPrb1", u"Chance out of 100 that the object group in 'ObjGrp1' spawns."},
    {u"ObjPrb2", u"Chance out of 100 that the object group in 'ObjGrp2' spawns."},
    {u"ObjPrb3", u"Chance out of 100 that the object group in 'ObjGrp3' spawns."},
    {u"ObjPrb4", u"Chance out of 100 that the object group in 'ObjGrp4' spawns."},
    {u"ObjPrb5", u"Chance out of 100 that the object group in 'ObjGrp5' spawns."},
    {u"ObjPrb6", u"Chance out of 100 that the object group in 'ObjGrp6' spawns."},
    {u"ObjPrb7", u"Chance out of 100 that the object group in 'ObjGrp7' spawns."},
    {u"LevelGroup", u"Defines what group this level belongs to for terror zones messaging."},
}};
