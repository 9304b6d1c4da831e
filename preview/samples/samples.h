// Dialog ids of the preview's sample templates.
#pragma once

#define IDD_SAMPLE_CONTROLS      100
#define IDD_SAMPLE_UNKNOWN_CLASS 200
#define IDD_SAMPLE_CHILD         300
#define IDD_SAMPLE_TRUNCATED     400
