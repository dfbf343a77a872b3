#pragma once
// The version text shown in the main window's caption.
#define VMK_PRODUCT_NAME "Varomek"
#define VMK_VERSION_TEXT "Ver1.02.87"
#define VMK_CAPTION VMK_PRODUCT_NAME "  " VMK_VERSION_TEXT
