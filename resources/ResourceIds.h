// Identifiers of the program's resources, shared by the resource script and the code that asks for them.
#pragma once

#define IDS_DISPLAY_NAME 1  // the name under which the system lists the screen saver
#define IDD_ABOUT 2003      // the configure mode's about box
#define IDR_LOGO 104        // the product logo, an MB image of resource type "MBM"
#define IDI_PROGRAM 105     // the program file's icon group; its one icon is 1

#define RT_MBM "MBM"
