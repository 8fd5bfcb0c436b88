/*
 * Holds one in-memory view for each outlet of the invoice sheet and hands their addresses to the
 * controller, so a test can read back what the controller put in each. HeadlessApp keeps one as a
 * member and passes outlets() to the controller in start().
 */
#pragma once

#include "controller/invoice_sheet_fields.h"
#include "support/headless/headless_views.h"

namespace billable {

// The invoice sheet's views in memory.
struct HeadlessInvoiceSheet {
    // Named "invoice" to tell it apart from the other headless windows.
    HeadlessWindow invoiceWindow{"invoice"};
    HeadlessView invoiceBox;
    HeadlessImageView invoiceImageDisplay;
    // One plain field for each single value the sheet shows, from the user's and the client's
    // details to the dates and totals.
    HeadlessTextField txtMyName, txtMyAddress, txtMyCity, txtMyState, txtMyZip, txtMyPhone,
        txtInvoiceNumber, txtClientName, txtClientAddress, txtClientCity, txtClientState,
        txtClientZip, txtApprovedBy, txtTerms, txtProjectName, txtHours, txtRate, txtSubTotal,
        txtMaterialsTotal, txtDeposit, txtTotalDue, txtCheckNumber, txtInvoiceDate, txtStartDate,
        txtEndDate, txtIssuedNote, txtMyEmail, txtMyTaxNumber, txtClientCountry, txtDueDate,
        txtPaymentDetails, txtCurrency, txtDecimalHours, txtTaxLabel, txtNetTotal, txtTaxAmount,
        txtGrossTotal, txtAmountDue;
    // The services and materials lists are text views, not fields.
    HeadlessTextView txtServices, txtMaterials;

    // Builds fresh pointers into this struct on each call; they stay valid only while the struct
    // lives at the same address, so it must not be copied or moved after the controller has them.
    InvoiceSheetOutlets outlets() {
        InvoiceSheetOutlets o;
        o.invoiceWindow = &invoiceWindow;
        o.invoiceBox = &invoiceBox;
        o.invoiceImageDisplay = &invoiceImageDisplay;
        o.txtMyName = &txtMyName;
        o.txtMyAddress = &txtMyAddress;
        o.txtMyCity = &txtMyCity;
        o.txtMyState = &txtMyState;
        o.txtMyZip = &txtMyZip;
        o.txtMyPhone = &txtMyPhone;
        o.txtInvoiceNumber = &txtInvoiceNumber;
        o.txtClientName = &txtClientName;
        o.txtClientAddress = &txtClientAddress;
        o.txtClientCity = &txtClientCity;
        o.txtClientState = &txtClientState;
        o.txtClientZip = &txtClientZip;
        o.txtApprovedBy = &txtApprovedBy;
        o.txtTerms = &txtTerms;
        o.txtProjectName = &txtProjectName;
        // The two text views are assigned among the fields in the outlets' order, not in the order
        // they are declared.
        o.txtServices = &txtServices;
        o.txtMaterials = &txtMaterials;
        o.txtHours = &txtHours;
        o.txtRate = &txtRate;
        o.txtSubTotal = &txtSubTotal;
        o.txtMaterialsTotal = &txtMaterialsTotal;
        o.txtDeposit = &txtDeposit;
        o.txtTotalDue = &txtTotalDue;
        o.txtCheckNumber = &txtCheckNumber;
        o.txtInvoiceDate = &txtInvoiceDate;
        o.txtStartDate = &txtStartDate;
        o.txtEndDate = &txtEndDate;
        o.txtIssuedNote = &txtIssuedNote;
        o.txtMyEmail = &txtMyEmail;
        o.txtMyTaxNumber = &txtMyTaxNumber;
        o.txtClientCountry = &txtClientCountry;
        o.txtDueDate = &txtDueDate;
        o.txtPaymentDetails = &txtPaymentDetails;
        o.txtCurrency = &txtCurrency;
        o.txtDecimalHours = &txtDecimalHours;
        o.txtTaxLabel = &txtTaxLabel;
        o.txtNetTotal = &txtNetTotal;
        o.txtTaxAmount = &txtTaxAmount;
        o.txtGrossTotal = &txtGrossTotal;
        o.txtAmountDue = &txtAmountDue;

        return o;
    }
};

}  // namespace billable
