// Resource and control ids of the demo program.
#pragma once

// Dialog templates, strings and pictures.
#define IDD_ABOUTBOX            100
#define IDS_ABOUTBOX            101
#define IDD_VITRELLE_DIALOG     102
#define IDR_MAINFRAME           128
#define IDB_PICTURE             129
#define IDR_CLIP                130
#define IDD_MONTHCAL_DIALOG     131
#define IDD_RICHEDIT_DIALOG     132
#define IDD_MIXED_DIALOG        133
#define IDD_NEWCLASSES_DIALOG   134
#define IDS_NEWCLASSES          135
// The three templates belong to m_welcome, m_look and m_done. Their order in the wizard comes from
// the AddPage calls, not from these numbers.
#define IDD_WIZARD_WELCOME      136
#define IDD_WIZARD_LOOK         137
#define IDD_WIZARD_DONE         138
#define IDB_DOGS                139
#define IDB_DOGS_SELECTED       140
#define IDB_BIRDS               141
#define IDB_BIRDS_SELECTED      142
#define IDB_FISH                143
#define IDB_FISH_SELECTED       144
#define IDB_WIZARD_HEADER       145
#define IDB_WIZARD_WATERMARK    146

// System-menu commands of the About and new-classes entries.
#define IDM_ABOUTBOX            0x0010
// Windows uses the low four bits of a WM_SYSCOMMAND value itself, so these commands are multiples
// of 16 and stay below 0xF000, where the system's own begin.
#define IDM_NEWCLASSES          0x0020

// Main dialog (102).
#define IDC_RADIO1              1000
// Control ids need to be unique only within one dialog: 1000 and 1001 return in the dialogs below
// with other meanings.
#define IDC_CHECK1              1001
#define IDC_RADIO3              1002
#define IDC_CHECK_LONG          1003
#define IDC_EDIT_NORMAL         1004
#define IDC_EDIT_READONLY       1005
#define IDC_MONTHCAL            1006
#define IDC_LISTBOX             1007
#define IDC_PROGRESS            1008
#define IDC_COMBO               1009
#define IDC_STATIC_TWO_LINES    1010
#define IDC_STATIC_CENTERED     1011
#define IDC_LIST1               1012
#define IDC_LIST2               1013
#define IDC_CHECK2              1014
#define IDC_STATIC_RIGHT        1015
#define IDC_RADIO_RIGHT         1016
#define IDC_STATIC_LEFT         1017
#define IDC_TOGGLE_AERO         1018
#define IDC_EDIT_MULTILINE      1019
#define IDC_ANIMATE             1020
#define IDC_SLIDER1             1021
#define IDC_SLIDER2             1022
#define IDC_SPIN_VERT           1023
#define IDC_SCROLLBAR           1024
#define IDC_SPIN_HORZ           1025
#define IDC_MIXED_CONTROLS      1026
#define IDC_IPADDRESS           1027
#define IDC_DATETIMEPICKER      1028
#define IDC_EDIT_MULTILINE_DISABLED 1029
#define IDC_EDIT_DISABLED       1030
#define IDC_TREE                1031
#define IDC_COMBOBOXEX          1034
#define IDC_RICHEDIT_BUTTON     1036

// Month-calendar dialog (131).
#define IDC_MC_RADIO            1000
#define IDC_MC_CHECK            1001
// DoDataExchange binds m_monthCal to this control.
#define IDC_MONTHCALENDAR       1032

// Rich-edit dialog (132).
#define IDC_RE_RADIO            1000
#define IDC_RE_CHECK            1001
#define IDC_RICHEDIT            1035

// Mixed-controls dialog (133).
#define IDC_MX_FOO_INSIDE       1000
#define IDC_MX_NEVER_AGAIN      1001
#define IDC_MX_BAR_INSIDE       1002
#define IDC_MX_FOO_GLASS        1003
#define IDC_MX_EDIT_X           1004
#define IDC_MX_EDIT_Y           1005
#define IDC_MX_BAR_GLASS        1006
// CMixedDlg::OnPaint takes this control's window rectangle as the hole in the glass, so moving it
// in the template moves the hole.
#define IDC_MX_PLACEHOLDER      1038
#define IDC_MX_STATIC_AGAIN     1039
#define IDC_MX_ICON_GLASS       1040
#define IDC_MX_STATIC_TOP       1041

// New-classes dialog (134); its toolbar's buttons from IDC_NC_FIRST_BUTTON.
#define IDC_NC_TOOLBAR          1000
#define IDC_NC_TAB              1001
#define IDC_NC_LIST             1002
#define IDC_NC_NOTES            1003
#define IDC_NC_RICHEDIT         1004
#define IDC_NC_SCROLLBAR        1005
#define IDC_NC_LINK             1006
#define IDC_NC_LINK_TRANSPARENT 1007
#define IDC_NC_WIZARD           1008
// FillToolbar adds the row index: its six rows take 1100 to 1105. Other controls of this dialog
// should stay outside that range.
#define IDC_NC_FIRST_BUTTON     1100

// The glass wizard's pages (136 to 138).
#define IDC_WZ_TITLE            1000
#define IDC_WZ_NAME             1001
// SetDlgItemText fills this field only on the page that also has IDC_WZ_GLASS.
#define IDC_WZ_GLASS            1002
// Its presence is how CGlassWizardPage recognises the page with the choices. It is also the first
// id of a radio range that ends at IDC_WZ_PLAIN, so the two stay in ascending order.
#define IDC_WZ_PLAIN            1003
#define IDC_WZ_ROUND            1004

#ifndef IDC_STATIC
// Shared by controls that code does not look up by id; the guard keeps a definition made earlier.
#define IDC_STATIC              (-1)
#endif
