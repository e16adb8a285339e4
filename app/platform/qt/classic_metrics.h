// The classic control metrics that dialog templates are laid out for: a
// 13-pixel check box and radio button with its text close beside it.
#pragma once

class QStyle;

// Owned by the application; follows the application's own style otherwise.
QStyle* ClassicControlStyle();
